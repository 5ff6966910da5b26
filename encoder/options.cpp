// The encoder's part of the options dialog: its bounds, the bitrate trackbar and the channel
// mode, and their steps of filling and storing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/options.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kBitrateCount = static_cast<int>(std::tuple_size_v<decltype(BitrateTable)>);
constexpr int kDefaultPosition = 8;  // 64 kbit/s, for a bitrate the table does not hold
constexpr int kLabelGap = 4;         // pixels between a label and the control beside it

const TOptionsLayout kEncoderLayout = {
    .Client = {340, 353},
    .GroupBox1 = {7, 5, 325, 127},
    .RadioButtonSame = {8, 25, 313, 17},
    .RadioButtonNew = {8, 46, 313, 17},
    .EditOutputDir = {9, 70, 280, 21},
    .SpeedButtonOutputDir = {291, 70, 25, 21},
    .CheckBoxOpen = {9, 100, 305, 17},
    .CheckBoxDeleteFileAfterProcessing = {16, 272, 313, 17},
    .CheckBoxPlaySound = {16, 296, 313, 17},
    .Bevel1 = {8, 320, 329, 9},
    .SpeedButton1 = {88, 328, 75, 23},
    .SpeedButton2 = {173, 328, 75, 23},
    .SpeedButton3 = {258, 328, 75, 23},
};

}  // namespace

const TOptionsLayout& OptionsLayout() { return kEncoderLayout; }

void TFormOptions::CreateVariantControls() {
  GroupBoxBitrate = new QGroupBox("Bitrate", this);
  GroupBoxBitrate->setObjectName("GroupBoxBitrate");
  GroupBoxBitrate->setGeometry(7, 136, 325, 97);
  LabelBitrate = NewLabel(GroupBoxBitrate, "LabelBitrate", "Current bitrate:", {16, 19, 69, 13});
  TrackBarBitrate = new QSlider(Qt::Horizontal, GroupBoxBitrate);
  TrackBarBitrate->setObjectName("TrackBarBitrate");
  TrackBarBitrate->setGeometry(8, 36, 309, 30);
  TrackBarBitrate->setRange(1, kBitrateCount);
  TrackBarBitrate->setValue(1);
  TrackBarBitrate->setTickPosition(QSlider::TicksBelow);
  TrackBarBitrate->setTickInterval(1);
  TrackBarBitrate->setPageStep(2);
  TrackBarBitrate->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  LabelQualityLow = NewLabel(GroupBoxBitrate, "LabelQualityLow", "poor quality", {15, 63, 54, 13});
  LabelQualityHigh = NewLabel(GroupBoxBitrate, "LabelQualityHigh", "good quality", {248, 63, 57, 13},
                              Qt::AlignRight);
  LabelFileSmall = NewLabel(GroupBoxBitrate, "LabelFileSmall", "small file", {15, 79, 39, 13});
  LabelFileBig = NewLabel(GroupBoxBitrate, "LabelFileBig", "big file", {275, 79, 30, 13}, Qt::AlignRight);

  Label1 = NewLabel(this, "Label1", "Channel Mode:", {16, 243, 72, 13});
  ComboBoxMode = new QComboBox(this);
  ComboBoxMode->setObjectName("ComboBoxMode");
  ComboBoxMode->setGeometry(96, 240, 145, 21);
  ComboBoxMode->addItems({"Stereo", "Joint Stereo", "Forced Joint Stereo", "Mono"});
  ComboBoxMode->setEditable(false);
  // The label has the room up to the combo box beside it.
  FitLabel(Label1, ComboBoxMode->x() - kLabelGap - Label1->x());

  QObject::connect(TrackBarBitrate, &QSlider::valueChanged, this,
                   [this] { Guarded([this] { TrackBarBitrateChange(); }); });
  // The group box holds no tab stop; the combo follows the finishing boxes.
  setTabOrder(CheckBoxPlaySound, ComboBoxMode);
}

void TFormOptions::TrackBarBitrateChange() {
  LabelBitrate->setText(
      QString::fromStdString(Format(SCurrentBitrate, BitrateTable[TrackBarBitrate->value() - 1])));
  FitLabel(LabelBitrate);
}

void TFormOptions::VariantSettingsToControls() {
  TrackBarBitrate->setValue(kDefaultPosition);
  const std::string bitrate = IntToStr(MP3Settings.Bitrate);
  for (int i = 1; i <= kBitrateCount; ++i)
    if (BitrateTable[i - 1] == bitrate) TrackBarBitrate->setValue(i);
  // 0 to 3 select an item; any other value leaves none selected.
  ComboBoxMode->setCurrentIndex(MP3Settings.ChannelMode < ComboBoxMode->count() ? MP3Settings.ChannelMode : -1);
}

void TFormOptions::VariantControlsToSettings() {
  MP3Settings.Bitrate = StrToIntDef(BitrateTable[TrackBarBitrate->value() - 1], 0);
  // No selection (-1) becomes 255 in the byte: no channel-mode switch.
  MP3Settings.ChannelMode = static_cast<uint8_t>(ComboBoxMode->currentIndex());
}

void TFormOptions::VariantFormShow() { TrackBarBitrate->setMaximum(kBitrateCount); }
