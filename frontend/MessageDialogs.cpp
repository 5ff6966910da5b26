/*
 * Builds the program's message dialogs in two ways. CustomMessageDlg shows a TMessageForm whose
 * buttons come from a TMsgDlgBtn set, each button mapped through parallel tables of names,
 * captions and modal results. ShowMessageBox drives a QMessageBox from MB_ flags, turning the
 * flags into button ids and the pressed button back into its id. Both turn CR LF and lone CR into
 * LF, beep for the kind of message and run modally. A counted wait cursor keeps one entry at most
 * on Qt's override-cursor stack, however deeply BeginWaitCursor and EndWaitCursor nest.
 */
#include "frontend/MessageDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <map>

#include "platform/Application.h"
#include "platform/Sound.h"

namespace {

// Line breaks may come as CR LF or lone CR (Windows texts): Qt breaks only at LF.
QString DialogText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // CR LF is replaced first, so it becomes one LF and not two.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonSpacing = 6;
constexpr int kMargin = 12;
constexpr int kIconSpacing = 12;

// Indexed by TMsgDlgBtn like the caption and result tables; the names become object names, which
// the constructor's find lambda searches for the default and cancel buttons.
const char* const kButtonNames[kMsgDlgBtnCount] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                                   "Ignore", "All", "NoToAll", "YesToAll", "Help"};

}  // namespace

// ---- CustomMessageDlg ----

const char* MsgDlgButtonCaption(TMsgDlgBtn b) {
  // The '&' marks the mnemonic letter; OK and Cancel have none.
  static const char* const captions[kMsgDlgBtnCount] = {"&Yes",       "&No",         "OK",      "Cancel",
                                                        "&Abort",     "&Retry",      "&Ignore", "&All",
                                                        "N&o to All", "Yes to &All", "&Help"};
  return captions[b];
}

int MsgDlgButtonResult(TMsgDlgBtn b) {
  // Help maps to mrNone, so the constructor connects nothing to it and clicking Help leaves the
  // dialog open.
  static const int results[kMsgDlgBtnCount] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                               mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
  return results[b];
}

const char* MsgDlgTypeTitle(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  // mtCustom gets an empty title; the constructor uses the application's title for it instead.
  return "";
}

TMessageForm::TMessageForm(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setModal(true);
  setWindowModality(Qt::ApplicationModal);
  // CustomMessageDlg replaces this title with its Caption right after construction.
  setWindowTitle(DlgType == mtCustom ? QString::fromStdString(Application.Title())
                                     : QString::fromLatin1(MsgDlgTypeTitle(DlgType)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  outer->setSpacing(kMargin);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  auto* top = new QHBoxLayout;
  top->setSpacing(kIconSpacing);
  // SP_CustomBase stands for no icon: mtCustom keeps it, and only the other four types get an
  // image label.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (DlgType) {
    case mtWarning: icon = QStyle::SP_MessageBoxWarning; break;
    case mtError: icon = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: icon = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: icon = QStyle::SP_MessageBoxQuestion; break;
    case mtCustom: break;
  }
  if (icon != QStyle::SP_CustomBase) {
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(32, 32));
    image_->setFixedSize(32, 32);
    top->addWidget(image_, 0, Qt::AlignTop);
  }

  // Wrapped at half the screen's width; plain text, so a name like "<b>" shows as written.
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("Message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  const QString text = DialogText(Msg);
  message_->setText(text);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int wrapWidth = screen ? screen->geometry().width() / 2 : 640;
  // The label is fixed to the box the text needs when wrapped at that width, and the fixed-size
  // layout sizes the window around it. On a screen 1920 pixels wide, lines wrap at 960.
  const QRect needed = QFontMetrics(message_->font())
                           .boundingRect(QRect(0, 0, wrapWidth, 0), Qt::TextWordWrap | Qt::TextExpandTabs,
                                         text);
  message_->setFixedSize(needed.width() + 2, needed.height());
  top->addWidget(message_, 1, Qt::AlignTop);
  outer->addLayout(top);

  auto* row = new QHBoxLayout;
  row->setSpacing(kButtonSpacing);
  row->addStretch(1);
  // Buttons are added in enum order, not in any order a caller names them; buttons_ keeps that
  // order, which the captions of CustomMessageDlg follow.
  for (int i = 0; i < kMsgDlgBtnCount; ++i) {
    const auto b = static_cast<TMsgDlgBtn>(i);
    if (!Buttons.Contains(b)) continue;
    auto* button = new QPushButton(QString::fromLatin1(MsgDlgButtonCaption(b)), this);
    button->setObjectName(QString::fromLatin1(kButtonNames[i]));
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    button->setAutoDefault(true);
    const int result = MsgDlgButtonResult(b);
    if (result != mrNone) connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch(1);
  outer->addLayout(row);

  auto find = [this](TMsgDlgBtn b) -> QPushButton* {
    for (QPushButton* p : buttons_)
      if (p->objectName() == QLatin1String(kButtonNames[b])) return p;
    return nullptr;
  };
  // The default is the first present of OK, Yes and Retry; the cancel button the first present of
  // Cancel, No and OK. With OK alone, OK is both.
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if ((default_ = find(b))) break;
  for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
    if ((cancel_ = find(b))) break;
  if (default_) {
    default_->setDefault(true);
    default_->setFocus();
  } else if (!buttons_.empty()) {
    // Without any default candidate, focus goes to the first button; an empty set has no buttons
    // and sets no focus.
    buttons_.front()->setFocus();
  }
}

// The close box closes with mrCancel even when there is no Cancel button.
void TMessageForm::reject() { done(mrCancel); }

void TMessageForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    // Esc presses the cancel button; without one it does nothing.
    if (cancel_) cancel_->click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TMessageForm::showEvent(QShowEvent* e) {
  // Centred on the primary screen after the base class has shown it, when the frame's size is
  // known.
  QDialog::showEvent(e);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
}

int CustomMessageDlg(const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                     TMsgDlgButtons Buttons, const std::vector<std::string>& ButtonCaptions) {
  // The form is freed when this returns, whatever exec() gave.
  auto dialog = std::make_unique<TMessageForm>(Msg, DlgType, Buttons);
  dialog->setWindowTitle(QString::fromStdString(Caption));
  const auto& buttons = dialog->Buttons();
  // Captions apply by position to the created buttons in enum order; an empty or missing caption
  // keeps the default, and extra captions are ignored.
  for (size_t k = 0; k < buttons.size() && k < ButtonCaptions.size(); ++k)
    if (!ButtonCaptions[k].empty()) buttons[k]->setText(QString::fromStdString(ButtonCaptions[k]));
  switch (DlgType) {
    case mtWarning: MessageBeep(BEEP_EXCLAMATION); break;
    case mtError: MessageBeep(BEEP_STOP); break;
    case mtConfirmation: MessageBeep(BEEP_QUESTION); break;
    case mtInformation:
    case mtCustom: MessageBeep(BEEP_DEFAULT); break;
  }
  // exec() returns the value passed to done(), or mrCancel from the close box.
  return dialog->exec();
}

// ---- ShowMessageBox ----

std::vector<int> MessageBoxButtonIds(int Flags) {
  // Only the type bits choose the set; an unknown type gives OK alone.
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

// The id that Esc and the close box give: Cancel when the set has one, OK for the box with OK
// alone, else 0, meaning neither may close it. Example: MB_YESNO gives 0 and MB_OKCANCEL gives
// IDCANCEL.
int MessageBoxEscapeId(int Flags) {
  const std::vector<int> ids = MessageBoxButtonIds(Flags);
  for (int id : ids)
    if (id == IDCANCEL) return IDCANCEL;
  return ids.size() == 1 && ids.front() == IDOK ? IDOK : 0;
}

namespace {

// A box without a cancel button cannot be closed by Esc or the close box.
class TSystemMessageBox : public QMessageBox {
 public:
  // Set from MessageBoxEscapeId; false when that is 0.
  bool closable = true;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!closable && e->key() == Qt::Key_Escape) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (!closable) {
      e->ignore();
      return;
    }
    QMessageBox::closeEvent(e);
  }
};

struct BoxButton {
  QMessageBox::StandardButton standard;
  const char* caption;
};

BoxButton BoxButtonFor(int id) {
  switch (id) {
    case IDCANCEL: return {QMessageBox::Cancel, "Cancel"};
    case IDABORT: return {QMessageBox::Abort, "&Abort"};
    case IDRETRY: return {QMessageBox::Retry, "&Retry"};
    case IDIGNORE: return {QMessageBox::Ignore, "&Ignore"};
    case IDYES: return {QMessageBox::Yes, "&Yes"};
    case IDNO: return {QMessageBox::No, "&No"};
    // Try Again and Continue reuse the Retry and Ignore standard buttons with their own captions;
    // the id returned comes from idOf, not from the standard button.
    case IDTRYAGAIN: return {QMessageBox::Retry, "&Try Again"};
    case IDCONTINUE: return {QMessageBox::Ignore, "&Continue"};
    default: return {QMessageBox::Ok, "OK"};
  }
}

}  // namespace

int ShowMessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  QPointer<QWidget> wasActive = QApplication::activeWindow();
  TSystemMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(QString::fromStdString(Caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(DialogText(Text));
  switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }

  const std::vector<int> ids = MessageBoxButtonIds(Flags);
  // Maps each created button back to the id it stands for.
  std::map<QAbstractButton*, int> idOf;
  std::vector<QPushButton*> buttons;
  for (int id : ids) {
    const BoxButton b = BoxButtonFor(id);
    QPushButton* button = box.addButton(b.standard);
    button->setText(QString::fromLatin1(b.caption));
    button->setIcon(QIcon());  // the system box shows captions only
    idOf[button] = id;
    buttons.push_back(button);
  }
  // MB_DEFBUTTONn picks the n-th button; past the last, the first.
  const size_t def = static_cast<size_t>((Flags & MB_DEFMASK) >> 8);
  // def counts from 0: a value of 1 picks the second button, and with two buttons a value of 2
  // falls back to the first.
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0]);
  const int escapeId = MessageBoxEscapeId(Flags);
  box.closable = escapeId != 0;
  for (QPushButton* b : buttons)
    if (idOf[b] == escapeId) box.setEscapeButton(b);

  // The icon bits of the flags choose the sound.
  MessageBeep(static_cast<unsigned>(Flags & MB_ICONMASK));
  box.exec();
  // When no button in the map was clicked, the result is the escape id, or the first id when there
  // is none.
  int result = escapeId ? escapeId : ids.front();
  if (auto it = idOf.find(box.clickedButton()); it != idOf.end()) result = it->second;
  // Activation returns to the window that was active before the box, if it still exists; the
  // QPointer is null once that window is destroyed.
  if (wasActive) wasActive->activateWindow();
  return result;
}

// ---- Wait cursor ----

int WaitCursorCount = 0;

namespace {
bool waitCursorPushed = false;  // our one entry on Qt's override-cursor stack
}

void BeginWaitCursor() {
  ++WaitCursorCount;
  // A nested call replaces the top cursor instead of pushing another, so the one restore in
  // EndWaitCursor clears it.
  if (waitCursorPushed) {
    QApplication::changeOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursorPushed = true;
  }
}

void EndWaitCursor() {
  // Unbalanced ends are ignored, so the count never goes below zero here.
  if (WaitCursorCount <= 0) return;
  if (--WaitCursorCount == 0 && waitCursorPushed) {
    QApplication::restoreOverrideCursor();
    waitCursorPushed = false;
  }
}
