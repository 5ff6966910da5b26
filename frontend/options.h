// The options dialog of both programs: where converted files go and the finishing actions;
// in the encoder also the bitrate and the channel mode.
//
// options.cpp builds what both programs share and moves the settings in and out of it. Each
// program adds its own part (encoder/options.cpp, decoder/options.cpp): the bounds of
// the shared controls (OptionsLayout), the controls only it has, and its steps of
// SettingsToControls, ControlsToSettings and FormShow (the Variant... members).
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QToolButton;

// The folder browser: a modal folder dialog with the window title Caption and the text Title
// beside the chosen folder. Selection, when not empty, is the folder it opens at; after a
// confirmed Execute it holds the chosen folder (without a trailing "/", except "/" itself).
class TBrowseDirectoryDlg {
 public:
  std::string Title;
  std::string Caption;
  std::string Selection;
  bool Execute(QWidget* Owner);
};

// Bounds (left, top, width, height) of the controls both programs have, in their parents'
// coordinates, and the dialog's client size.
struct TOptionsLayout {
  QSize Client;
  QRect GroupBox1, RadioButtonSame, RadioButtonNew, EditOutputDir, SpeedButtonOutputDir, CheckBoxOpen;
  QRect CheckBoxDeleteFileAfterProcessing, CheckBoxPlaySound, Bevel1;
  QRect SpeedButton1, SpeedButton2, SpeedButton3;
};

// Each program's bounds.
const TOptionsLayout& OptionsLayout();

class TFormOptions : public QDialog {
  Q_OBJECT

 public:
  // The dialog with its components, not yet filled; Owner is the main window.
  explicit TFormOptions(QWidget* Owner);

  // GlobalVars (and the encoder's MP3Settings) into the controls, once before showing.
  void SettingsToControls();
  // The controls back into the settings; only after the dialog ended with OK.
  void ControlsToSettings();

  void SpeedButtonOutputDirClick();
  void RadioButtonNewClick();
  void RadioButtonSameClick();
  void SeSkinButton3Click();  // the help button
  void FormShow();
  void SpeedButton1Click();  // OK
  void SpeedButton2Click();  // Cancel

  // The folder rule: the text without blanks around it, ending with "/".
  static std::string FolderOf(const std::string& Text);

  // Labels size themselves to their text (the class library's AutoSize): the left edge stays,
  // the right edge when the text is right-aligned.
  static QLabel* NewLabel(QWidget* Parent, const char* Name, const std::string& Text, const QRect& Bounds,
                          Qt::Alignment Align = Qt::AlignLeft);
  // Sizes a label to its text; a text wider than MaxWidth gets a smaller font.
  static void FitLabel(QLabel* Label, int MaxWidth = QWIDGETSIZE_MAX);

  // ---- Shared components ----
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButtonSame = nullptr;
  QRadioButton* RadioButtonNew = nullptr;
  QLineEdit* EditOutputDir = nullptr;
  QToolButton* SpeedButtonOutputDir = nullptr;
  QCheckBox* CheckBoxOpen = nullptr;
  QCheckBox* CheckBoxDeleteFileAfterProcessing = nullptr;
  QCheckBox* CheckBoxPlaySound = nullptr;
  QWidget* Bevel1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // "OK"
  QToolButton* SpeedButton2 = nullptr;  // "Cancel"
  QToolButton* SpeedButton3 = nullptr;  // "&Help"
  TBrowseDirectoryDlg dfsBrowseDirectoryDlgOutputDir;

  // ---- The encoder's components (encoder/options.cpp); the decoder has none of them ----
  void TrackBarBitrateChange();
  QGroupBox* GroupBoxBitrate = nullptr;
  QLabel* LabelBitrate = nullptr;
  QSlider* TrackBarBitrate = nullptr;
  QLabel* LabelQualityLow = nullptr;
  QLabel* LabelQualityHigh = nullptr;
  QLabel* LabelFileSmall = nullptr;
  QLabel* LabelFileBig = nullptr;
  QLabel* Label1 = nullptr;  // "Channel Mode:"
  QComboBox* ComboBoxMode = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Each program's own part. CreateVariantControls runs once the shared controls exist and
  // continues the tab order after CheckBoxPlaySound.
  void CreateVariantControls();
  void VariantSettingsToControls();  // between the finishing boxes and CheckBoxOpen
  void VariantControlsToSettings();  // the same place
  void VariantFormShow();            // before the colour is set
  // The folder shown in EditOutputDir as it was stored: its text on screen may not give back
  // a name that is no UTF-8, so an unchanged field keeps these bytes.
  std::string FShownOutDir;
};
