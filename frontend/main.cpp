// The main window as a whole: its components, the start-up steps, the deferred start-up
// message, the application handlers and the closing sequence.
#include "frontend/main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include "frontend/FileUtils.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/ActionList.h"
#include "platform/Application.h"
#include "platform/EnhListView.h"
#include "platform/ExtCtrls.h"
#include "platform/Gauges.h"
#include "platform/Skin.h"
#include "platform/SysUtils.h"
#include "platform/TrayIcon.h"
#include "runner/Redirect.h"

TFormMain* FormMain = nullptr;

namespace {

// The window as designed: client area and its place on the screen until a stored placement
// replaces it.
constexpr int kClientWidth = 452;
constexpr int kClientHeight = 261;
constexpr int kDesignLeft = 194;
constexpr int kDesignTop = 107;
constexpr int kTopBand = 33;
constexpr int kBottomBand = 87;
constexpr int kSideStrip = 9;
// The smallest client area the window is usable at: the top band's buttons beside the help
// label, the bottom band's controls apart, and the list with its header and two rows.
constexpr int kMinClientWidth = 320;
constexpr int kMinClientHeight = 200;

constexpr int kHintPause = 10000;  // ms a hint stays up

using TAnchor = TSeSkinForm::TAnchor;
constexpr int kAnchorAll = TAnchor::akLeft | TAnchor::akTop | TAnchor::akRight | TAnchor::akBottom;
constexpr int kAnchorBottomLeft = TAnchor::akLeft | TAnchor::akBottom;
constexpr int kAnchorBottomRight = TAnchor::akRight | TAnchor::akBottom;
constexpr int kAnchorBottomWide = TAnchor::akLeft | TAnchor::akRight | TAnchor::akBottom;

QString Q(const char* text) { return QString::fromUtf8(text); }

TSeSkinButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, int x,
                          int y, int w, int h) {
  auto* b = new TSeSkinButton(Q(caption), parent);
  b->setObjectName(Q(name));
  b->setGeometry(x, y, w, h);
  if (hint && *hint) b->setToolTip(Q(hint));
  return b;
}

template <class Label = QLabel>
Label* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* l = new Label(Q(caption), parent);
  l->setObjectName(Q(name));
  l->setGeometry(x, y, w, h);
  l->setTextFormat(Qt::PlainText);
  return l;
}

TImage* MakeImage(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* i = new TImage(parent);
  i->setObjectName(Q(name));
  i->setGeometry(x, y, w, h);
  return i;
}

}  // namespace

// ---- Components ------------------------------------------------------------------------

TFormMain::TFormMain(QWidget* parent) : QWidget(parent) {
  FormMain = this;  // as the program block creates it: known while it is being set up
  setObjectName("FormMain");
  setWindowTitle("FormMain");
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);

  SeSkinEngine1 = new TSeSkinEngine(this);
  SeSkinEngine1->LoadFromFile("skin");
  SeSkinForm1 = new TSeSkinForm(this, SeSkinEngine1);
  SeSkinForm1->Magnetic = true;
  SeSkinForm1->MagneticValue = 20;
  SeSkinForm1->Sizeable = true;
  SeSkinForm1->FadeInTime = 400;
  SeSkinForm1->SetStayOnTop(false);
  SeSkinForm1->SetClientSize(kClientWidth, kClientHeight);
  setMinimumSize(TSeSkinForm::FormSizeFor(QSize(kMinClientWidth, kMinClientHeight)));
  move(kDesignLeft, kDesignTop);
  QWidget* client = SeSkinForm1->ClientArea();

  // Bands and strips around the list; the controls lie on them.
  Image1 = MakeImage(client, "Image1", 0, 0, kClientWidth, kTopBand);
  Image4 = MakeImage(client, "Image4", 0, kClientHeight - kBottomBand, kClientWidth, kBottomBand);
  const int listHeight = kClientHeight - kTopBand - kBottomBand;
  Image2 = MakeImage(client, "Image2", 0, kTopBand, kSideStrip, listHeight);
  Image3 = MakeImage(client, "Image3", kClientWidth - kSideStrip, kTopBand, kSideStrip, listHeight);

  btnAdd = MakeButton(client, "btnAdd", "&Add", "Add files to the list", 10, 6, 57, 21);
  btnRemove = MakeButton(client, "btnRemove", "&Remove", "Remove selected files from list", 76, 6, 57, 21);
  btnClear = MakeButton(client, "btnClear", "&Clear", "Remove all entries from the list", 142, 6, 57, 21);
  btnOptions = MakeButton(client, "btnOptions", "&Options", "Shows options dialog", 208, 6, 57, 21);

  Label1 = MakeLabel(client, "Label1", "Help", 414, 9, 28, 15);
  QFont helpFont("Arial");
  helpFont.setPixelSize(12);
  Label1->setFont(helpFont);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setCursor(Qt::PointingHandCursor);
  QPalette helpPalette = Label1->palette();
  helpPalette.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  Label1->setPalette(helpPalette);

  CreateListViewFiles(client);
  ListViewFiles->setObjectName("ListViewFiles");
  ListViewFiles->setGeometry(kSideStrip, kTopBand, kClientWidth - 2 * kSideStrip, listHeight);

  // Long file names give way in the middle, so that the name's end still shows.
  LabelWorking = MakeLabel<TElidedLabel>(client, "LabelWorking", "Waiting for begin:", 10, 180, 367, 16);
  LabelRemainingLabel = MakeLabel(client, "LabelRemainingLabel", "Remaining time:", 10, 198, 90, 16);
  LabelBatchRemaining = MakeLabel(client, "LabelBatchRemaining", "", LabelBatchRemainingLeft, 198, 200, 16);

  ProgressBarBatch = new TGauge(client);
  ProgressBarBatch->setObjectName("ProgressBarBatch");
  ProgressBarBatch->setGeometry(10, 217, 362, 14);
  ProgressBarBatch->setRange(0, 1000);
  ProgressBarBatch->setValue(0);
  ProgressBarBatch->setTextVisible(true);  // the gauge shows its own percentage
  ProgressBarBatch->setFormat("%p%");
  ProgressBarBatch->setAlignment(Qt::AlignCenter);
  QPalette gauge = ProgressBarBatch->palette();
  gauge.setColor(QPalette::Base, gauge.color(QPalette::Light));   // the button highlight
  gauge.setColor(QPalette::Highlight, QColor(0x3a, 0x6e, 0xa5));  // the desktop colour
  ProgressBarBatch->setPalette(gauge);

  btnDecode = MakeButton(client, "btnDecode", SStartButtonCaption, "Starts decoding the listed files to WAV",
                         382, 182, 61, 21);
  btnCancel = MakeButton(client, "btnCancel", "&Cancel", "", 382, 210, 61, 21);
  btnCancel->setEnabled(false);

  CheckBoxCloseApp = new TSeSkinCheckBox(Q(SExitWhenDoneCaption), client);
  CheckBoxCloseApp->setObjectName("CheckBoxCloseApp");
  CheckBoxCloseApp->setGeometry(10, 238, 250, 17);
  CheckBoxCloseApp->setChecked(false);

  ImgOrg = MakeImage(client, "ImgOrg", 0, 0, 17, 17);
  ImgOrg->SetPicture(QPixmap(":/images/ImgOrg.png"));
  ImgOrg->hide();
  ImgMov = MakeImage(client, "ImgMov", 0, 0, 17, 17);
  ImgMov->SetPicture(QPixmap(":/images/ImgMov.png"));
  ImgMov->hide();
  ImgTray = MakeImage(client, "ImgTray", 428, 239, 15, 14);
  ImgTray->SetPicture(ImgOrg->Picture());
  ImgTray->setToolTip("Send to tray");
  ImgTray->setCursor(Qt::PointingHandCursor);

  // The help menu: hidden items stay for the help file's sake.
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  Contents1 = PopupMenu2->addAction("Contents...");
  Index1 = PopupMenu2->addAction("Index...");
  Index1->setVisible(false);
  Search1 = PopupMenu2->addAction("Search...");
  Search1->setVisible(false);
  PopupMenu2->addSeparator();
  Tr1 = PopupMenu2->addAction("Frequently Asked Questions (FAQ)");
  PopupMenu2->addSeparator();
  TechnicalSupport1 = PopupMenu2->addAction("Technical Support");
  Ostrelontheweb1 = PopupMenu2->addAction(Q(SWebCaption));
  PopupMenu2->addSeparator()->setVisible(false);
  AboutVantrel1 = PopupMenu2->addAction("About Vantrel");
  AboutVantrel1->setVisible(false);
  Label1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Label1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A press on the label may have opened it already.
    if (!PopupMenu2->isVisible()) PopupMenu2->popup(Label1->mapToGlobal(pos));
  });

  // The tray menu and the tray icon, inactive at start (the icon is the application's).
  PopupMenu3 = new QMenu(this);
  PopupMenu3->setObjectName("PopupMenu3");
  mnuShow = PopupMenu3->addAction("&ShowWindow");
  mnuExit = PopupMenu3->addAction("&Exit");
  TrayIcon = new TTrayIcon(this);
  TrayIcon->SetPopupMenu(PopupMenu3);

  // Controls of the bottom band keep their distance to the bottom edge, those at the right to
  // the right edge; the working label and the gauge widen with the window.
  SeSkinForm1->SetAnchors(Image1, TAnchor::akLeft | TAnchor::akTop | TAnchor::akRight);
  SeSkinForm1->SetAnchors(Image2, TAnchor::akLeft | TAnchor::akTop | TAnchor::akBottom);
  SeSkinForm1->SetAnchors(Image3, TAnchor::akRight | TAnchor::akTop | TAnchor::akBottom);
  SeSkinForm1->SetAnchors(Image4, kAnchorBottomWide);
  SeSkinForm1->SetAnchors(Label1, TAnchor::akRight | TAnchor::akTop);
  SeSkinForm1->SetAnchors(ListViewFiles, kAnchorAll);
  SeSkinForm1->SetAnchors(LabelWorking, kAnchorBottomWide);
  SeSkinForm1->SetAnchors(LabelRemainingLabel, kAnchorBottomLeft);
  SeSkinForm1->SetAnchors(LabelBatchRemaining, kAnchorBottomLeft);
  SeSkinForm1->SetAnchors(ProgressBarBatch, kAnchorBottomWide);
  SeSkinForm1->SetAnchors(btnDecode, kAnchorBottomRight);
  SeSkinForm1->SetAnchors(btnCancel, kAnchorBottomRight);
  SeSkinForm1->SetAnchors(CheckBoxCloseApp, kAnchorBottomLeft);
  SeSkinForm1->SetAnchors(ImgTray, kAnchorBottomRight);

  // Stacking: the bands lie under everything else.
  for (TImage* band : {Image1, Image2, Image3, Image4}) band->lower();

  CreateActions();
  WireTrayHandlers();
  WireHelpMenu();

  // The creation handler. What it raises after installing the exception handler is reported
  // there, and the window goes on as far as it was set up.
  Guarded([this] { FormCreate(); });
}

TFormMain::~TFormMain() {
  FormDestroy();
  // The application's handlers point at this window.
  if (FormMain == this) {
    FormMain = nullptr;
    SetApplicationExceptionHandler({});
    Application.OnMinimize = nullptr;
    Application.OnRestore = nullptr;
  }
}

// ---- Start-up --------------------------------------------------------------------------

void TFormMain::FormCreate() {
  // The application's handlers.
  Application.OnMinimize = [this] { AppMinimize(); };
  Application.OnRestore = [this] { AppRestore(); };
  SetApplicationExceptionHandler([this](const std::exception& E) { AppException(E); });
  // A hint stays up for ten seconds.
  Application.SetHintPause(kHintPause);
  // The runner, with its settings at their defaults (the batch arms it).
  FRedirector = new TRedirector();
  SetCodecPathAndDefaults();
  LoadIniSettings();
  // The settings shown in the window; setting the box is no click, ExitWhenDone stays.
  CheckBoxCloseApp->setChecked(GlobalVars.ExitWhenDone);
  mnuStayontop->setChecked(GlobalVars.Stayontop);
  SeSkinForm1->SetStayOnTop(GlobalVars.Stayontop);
  // The accepted file types and the open dialog's filter made from them.
  InitFileLists();
  BuildDialogFilter(GlobalVars.FileTypes, OpenDialog.Filter);
  InitWindow();
  // The rest runs once the loop runs and the window is shown.
  PostMessage(WM_STARTUP);
}

void TFormMain::InitWindow() {
  setAcceptDrops(true);
  ListViewFiles->SetRowSelect(true);
  setWindowTitle(Q(SMainCaption));
  LoadFormPosition("Form", this, "");
}

void TFormMain::WMStartup() {
  show();
  raise();
  activateWindow();
  LoadFileList();
  ListViewFiles->ShowSortArrows(false);
  // Upper case only: "-c" loads the clipboard's list without starting.
  if (ParamStr(1) == "-C") ActionDecode->Execute();
  ActionList->Update();
}

// ---- Application handlers --------------------------------------------------------------

void TFormMain::AppException(const std::exception& E) {
  ShowMessageBox(Format(SErrorReportText, SSupportAddress, E.what()), SErrorReportCaption,
                 MB_OK | MB_ICONERROR);
}

void TFormMain::AppMinimize() {
  if (!(windowState() & Qt::WindowMinimized)) setWindowState(windowState() | Qt::WindowMinimized);
}

void TFormMain::AppRestore() {
  // Back to what the window was before it was minimised (maximised stays maximised).
  if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
}

// ---- Closing ---------------------------------------------------------------------------

void TFormMain::FormCloseQuery(bool& CanClose) {
  if (!ProcessRuns()) return;
  const int answer = CustomMessageDlg(SAbortQuestion, MsgDlgTypeTitle(mtWarning), mtWarning, mbOKCancel);
  if (answer != mrOk) {
    CanClose = false;
    return;
  }
  GlobalVars.BatchState = BatchStopNow;
  // The codec may have ended while the question was open.
  if (ProcessRuns()) FRedirector->Terminate(0);
}

void TFormMain::FormClose() {
  // A placement or settings file that cannot be written is reported; the program closes all
  // the same. The second write usually fails for the same reason: one report is enough.
  std::string reported;
  auto attempt = [&reported](const std::function<void()>& write) {
    try {
      write();
    } catch (const std::exception& e) {
      if (reported != e.what()) {
        reported = e.what();
        HandleApplicationException(e);
      }
    }
  };
  attempt([this] { SaveFormPosition("Form", this, ""); });
  attempt([] { SaveIniSettings(); });
}

void TFormMain::FormDestroy() {
  delete FRedirector;  // kills a codec that still runs
  FRedirector = nullptr;
}

void TFormMain::FormShow() { CheckBoxCloseApp->Repaint(); }

void TFormMain::FormPaint() { CheckBoxCloseApp->Repaint(); }

// ---- Window events ---------------------------------------------------------------------

void TFormMain::PostMessage(int Msg) {
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + Msg)));
}

bool TFormMain::event(QEvent* e) {
  switch (static_cast<int>(e->type()) - QEvent::User) {
    case WM_SAVELIST: Guarded([this] { WMSaveList(); }); return true;
    case WM_NEXTFILE:
      Guarded([this] { WMNextFile(); });
      Guarded([this] { SaveDueFileList(); });
      return true;
    case WM_STARTFILE:
      Guarded([this] { WMStartFile(); });
      Guarded([this] { SaveDueFileList(); });
      return true;
    case WM_STARTUP: Guarded([this] { WMStartup(); }); return true;
    default: return QWidget::event(e);
  }
}

void TFormMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Guarded([this] { FormShow(); });
}

void TFormMain::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  // Repainting the transparent box repaints what lies under it, this window included. A paint
  // of the box's area alone is that echo: answering it again would repaint without end.
  const QRect box(CheckBoxCloseApp->mapTo(this, QPoint(0, 0)), CheckBoxCloseApp->size());
  if (e->region().subtracted(box).isEmpty()) return;
  // A paint that leaves the box alone changed nothing of it.
  if (!e->region().intersects(box)) return;
  Guarded([this] { FormPaint(); });
}

void TFormMain::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  Guarded([&] { FormCloseQuery(canClose); });
  if (!canClose) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
  emit Closed();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* e) {
  if (CanHandleUrlDrop(e->mimeData())) e->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  Guarded([&] { HandleUrlDrop(e->mimeData()); });
}
