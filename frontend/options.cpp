// The options dialog's shared part: the output folder, the finishing actions, the bottom
// buttons, the folder browser, and the options command of the main window.
#include "frontend/options.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <memory>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A line along the top edge of its bounds, drawn as an etched line.
class TBevelTopLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
  }
};

// A flat button that never takes the keyboard focus.
QToolButton* NewFlatButton(QWidget* parent, const char* name, const char* caption, const QRect& bounds) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setGeometry(bounds);
  return b;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const std::string& caption, const QRect& bounds) {
  auto* c = new QCheckBox(Q(caption), parent);
  c->setObjectName(name);
  c->setGeometry(bounds);
  return c;
}

QRadioButton* NewRadioButton(QWidget* parent, const char* name, const char* caption, const QRect& bounds) {
  auto* r = new QRadioButton(caption, parent);
  r->setObjectName(name);
  r->setGeometry(bounds);
  return r;
}

// Runs a handler for Qt; what it raises goes to the application's exception handler.
template <typename Sender, typename Signal>
void Bind(Sender* sender, Signal signal, QObject* context, std::function<void()> handler) {
  QObject::connect(sender, signal, context, [handler = std::move(handler)] { Guarded(handler); });
}

constexpr QRgb kDialogColour = qRgb(239, 235, 231);

}  // namespace

// ---- The folder browser ------------------------------------------------------------------

bool TBrowseDirectoryDlg::Execute(QWidget* Owner) {
  QFileDialog dialog(Owner, Q(Caption));
  // Qt's own dialog, so it is the same on every desktop; it can make new folders.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The title asks for the folder, beside the field that shows the selection.
  dialog.setLabelText(QFileDialog::FileName, Q(Title));
  // On two lines, so that a long title leaves the field and the folder box their room.
  if (auto* label = dialog.findChild<QLabel*>("fileNameLabel")) {
    label->setWordWrap(true);
    label->setMaximumWidth(label->fontMetrics().horizontalAdvance(Q(Title)) / 2 +
                           4 * label->fontMetrics().averageCharWidth());
  }
  if (!Selection.empty()) dialog.setDirectory(Q(Selection));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  Selection = chosen.front().toStdString();
  return true;
}

// ---- The dialog ------------------------------------------------------------------------

TFormOptions::TFormOptions(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  const TOptionsLayout& L = OptionsLayout();
  setObjectName("FormOptions");
  setWindowTitle("Options");
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  setFixedSize(L.Client);

  GroupBox1 = new QGroupBox("Select out directory", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(L.GroupBox1);
  RadioButtonSame = NewRadioButton(GroupBox1, "RadioButtonSame", "&Same as input file folder",
                                   L.RadioButtonSame);
  RadioButtonNew = NewRadioButton(GroupBox1, "RadioButtonNew", "&Choose directory", L.RadioButtonNew);
  EditOutputDir = new QLineEdit(GroupBox1);
  EditOutputDir->setObjectName("EditOutputDir");
  EditOutputDir->setGeometry(L.EditOutputDir);
  SpeedButtonOutputDir = NewFlatButton(GroupBox1, "SpeedButtonOutputDir", "", L.SpeedButtonOutputDir);
  // The icon has its own greyed form for the disabled state.
  SpeedButtonOutputDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SpeedButtonOutputDir->setEnabled(false);
  CheckBoxOpen = NewCheckBox(GroupBox1, "CheckBoxOpen", SOpenOutDirCaption, L.CheckBoxOpen);

  CheckBoxDeleteFileAfterProcessing = NewCheckBox(this, "CheckBoxDeleteFileAfterProcessing",
                                                  "&Delete source file after processing",
                                                  L.CheckBoxDeleteFileAfterProcessing);
  CheckBoxPlaySound = NewCheckBox(this, "CheckBoxPlaySound", SPlaySoundCaption, L.CheckBoxPlaySound);
  Bevel1 = new TBevelTopLine(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(L.Bevel1);
  SpeedButton1 = NewFlatButton(this, "SpeedButton1", "OK", L.SpeedButton1);
  SpeedButton2 = NewFlatButton(this, "SpeedButton2", "Cancel", L.SpeedButton2);
  SpeedButton3 = NewFlatButton(this, "SpeedButton3", "&Help", L.SpeedButton3);

  dfsBrowseDirectoryDlgOutputDir.Title = SBrowseTitle;
  dfsBrowseDirectoryDlgOutputDir.Caption = SBrowseCaption;

  Bind(RadioButtonSame, &QAbstractButton::clicked, this, [this] { RadioButtonSameClick(); });
  Bind(RadioButtonNew, &QAbstractButton::clicked, this, [this] { RadioButtonNewClick(); });
  Bind(SpeedButtonOutputDir, &QAbstractButton::clicked, this, [this] { SpeedButtonOutputDirClick(); });
  Bind(SpeedButton1, &QAbstractButton::clicked, this, [this] { SpeedButton1Click(); });
  Bind(SpeedButton2, &QAbstractButton::clicked, this, [this] { SpeedButton2Click(); });
  Bind(SpeedButton3, &QAbstractButton::clicked, this, [this] { SeSkinButton3Click(); });

  setTabOrder(RadioButtonSame, RadioButtonNew);
  setTabOrder(RadioButtonNew, EditOutputDir);
  setTabOrder(EditOutputDir, CheckBoxOpen);
  setTabOrder(CheckBoxOpen, CheckBoxDeleteFileAfterProcessing);
  setTabOrder(CheckBoxDeleteFileAfterProcessing, CheckBoxPlaySound);

  CreateVariantControls();
}

QLabel* TFormOptions::NewLabel(QWidget* Parent, const char* Name, const std::string& Text,
                               const QRect& Bounds, Qt::Alignment Align) {
  auto* l = new QLabel(Q(Text), Parent);
  l->setObjectName(Name);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Align | Qt::AlignTop);
  l->setGeometry(Bounds);
  FitLabel(l);
  return l;
}

void TFormOptions::FitLabel(QLabel* Label, int MaxWidth) {
  // A text wider than the room it has is set in a smaller font until it fits whole.
  QFont font = Label->font();
  while (QFontMetrics(font).horizontalAdvance(Label->text()) > MaxWidth && QFontInfo(font).pixelSize() > 6) {
    font.setPixelSize(QFontInfo(font).pixelSize() - 1);
    Label->setFont(font);
  }
  const QSize text = Label->fontMetrics().size(0, Label->text());
  QRect r = Label->geometry();
  if (Label->alignment() & Qt::AlignRight) {
    const int right = r.right();
    r.setWidth(text.width());
    r.moveRight(right);
  } else {
    r.setWidth(text.width());
  }
  r.setHeight(text.height());
  Label->setGeometry(r);
}

std::string TFormOptions::FolderOf(const std::string& Text) {
  return IncludeTrailingPathDelimiter(Trim(Text));
}

void TFormOptions::SettingsToControls() {
  FShownOutDir = GlobalVars.tmpOutDir;
  EditOutputDir->setText(Q(GlobalVars.tmpOutDir));
  if (!Trim(GlobalVars.OutDir).empty()) {
    RadioButtonNew->setChecked(true);
    RadioButtonNewClick();
  } else {
    RadioButtonSame->setChecked(true);
    RadioButtonSameClick();
  }
  CheckBoxDeleteFileAfterProcessing->setChecked(GlobalVars.DeleteSource);
  CheckBoxPlaySound->setChecked(GlobalVars.PlaySound);
  VariantSettingsToControls();
  CheckBoxOpen->setChecked(GlobalVars.AutoOpen);
}

void TFormOptions::ControlsToSettings() {
  const QString shown = EditOutputDir->text();
  const std::string folder = FolderOf(shown == Q(FShownOutDir) ? FShownOutDir : shown.toStdString());
  GlobalVars.OutDir = RadioButtonNew->isChecked() ? folder : std::string();
  GlobalVars.tmpOutDir = folder;
  GlobalVars.DeleteSource = CheckBoxDeleteFileAfterProcessing->isChecked();
  GlobalVars.PlaySound = CheckBoxPlaySound->isChecked();
  VariantControlsToSettings();
  // Also when the box is disabled: its check is kept for the next time.
  GlobalVars.AutoOpen = CheckBoxOpen->isChecked();
}

void TFormOptions::RadioButtonNewClick() {
  EditOutputDir->setEnabled(true);
  SpeedButtonOutputDir->setEnabled(true);
  EditOutputDir->selectAll();
  CheckBoxOpen->setEnabled(true);
}

void TFormOptions::RadioButtonSameClick() {
  EditOutputDir->setEnabled(false);
  SpeedButtonOutputDir->setEnabled(false);
  CheckBoxOpen->setEnabled(false);
}

void TFormOptions::SpeedButtonOutputDirClick() {
  const std::string text = EditOutputDir->text().toStdString();
  if (!Trim(text).empty()) dfsBrowseDirectoryDlgOutputDir.Selection = text;
  if (dfsBrowseDirectoryDlgOutputDir.Execute(this))
    EditOutputDir->setText(Q(IncludeTrailingPathDelimiter(dfsBrowseDirectoryDlgOutputDir.Selection)));
}

void TFormOptions::SeSkinButton3Click() {
  // Not caught here: a help run time that cannot be bound is reported by the error box.
  HtmlHelp(this, ProgramFolder() + SOptionsHelpFile, HH_DISPLAY_TOC, 0);
}

void TFormOptions::FormShow() {
  VariantFormShow();
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(kDialogColour));
  setPalette(p);
}

void TFormOptions::SpeedButton1Click() { done(mrOk); }

void TFormOptions::SpeedButton2Click() { done(mrCancel); }

void TFormOptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) Guarded([this] { FormShow(); });
}

void TFormOptions::keyPressEvent(QKeyEvent* e) {
  // No button is the cancel button: Esc does not close the dialog.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---- The options command of the main window -------------------------------------------

void TFormMain::ActionOptionsExecute() {
  const auto dialog = std::make_unique<TFormOptions>(this);
  // Centred on the main window by the outer sizes of both. The window manager adds the
  // dialog's frame only when it is shown: until then its outer size is its client size.
  const QRect main = frameGeometry();
  const QRect own = dialog->frameGeometry();
  const int top = main.top() + (main.height() - own.height()) / 2;
  const int left = main.left() + (main.width() - own.width()) / 2;
  dialog->move(left, top);
  dialog->SettingsToControls();
  // A nested loop: a running batch goes on while the dialog is open.
  if (dialog->exec() == mrOk) {
    dialog->ControlsToSettings();
    SaveIniSettings();
  }
}
