// The decoder's part of the options dialog: its bounds. It has no bitrate group and no channel
// mode, so its own steps of filling, storing and showing are empty.
#include "frontend/options.h"

namespace {

const TOptionsLayout kDecoderLayout = {
    .Client = {340, 237},
    .GroupBox1 = {7, 5, 325, 132},
    .RadioButtonSame = {8, 29, 313, 17},
    .RadioButtonNew = {8, 53, 313, 17},
    .EditOutputDir = {8, 77, 289, 21},
    .SpeedButtonOutputDir = {297, 77, 25, 23},
    .CheckBoxOpen = {8, 107, 305, 17},
    .CheckBoxDeleteFileAfterProcessing = {15, 146, 313, 17},
    .CheckBoxPlaySound = {15, 170, 313, 17},
    .Bevel1 = {7, 202, 324, 9},
    .SpeedButton1 = {87, 210, 75, 23},
    .SpeedButton2 = {172, 210, 75, 23},
    .SpeedButton3 = {257, 210, 75, 23},
};

}  // namespace

const TOptionsLayout& OptionsLayout() { return kDecoderLayout; }

void TFormOptions::CreateVariantControls() {}

void TFormOptions::VariantSettingsToControls() {}

void TFormOptions::VariantControlsToSettings() {}

void TFormOptions::VariantFormShow() {}
