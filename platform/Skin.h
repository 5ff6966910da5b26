// Our skin layer for the main window: a skin engine that reads the file "skin" (a Qt style
// sheet), a skinned form border that turns a top-level QWidget into a frameless window with a
// drawn caption bar, and the skinned button and check box.
//
// Use: create the form's TSeSkinForm first, give it the engine, put every control into
// ClientArea() at client coordinates (SetClientSize first, then SetAnchors for controls that
// follow the right or bottom edge). The style sheet applies to the border, the caption bar and
// the client area only, never to dialogs the form opens.
//
// Object names the skin can select: #SkinFrame (the border), #SkinCaption (the caption bar,
// property active="true"/"false"), #SkinCaptionText, #SkinSystemButton, #SkinRollUpButton,
// #SkinMinimizeButton, #SkinMaximizeButton, #SkinCloseButton (QToolButton, property
// kind="..."), #SkinClient (the client area); classes TSeSkinButton and TSeSkinCheckBox.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <map>
#include <string>

class QLabel;
class QMenu;
class QAction;
class QPropertyAnimation;
class TSeSkinFrame;
class TSeSkinCaption;

// ---- Skin engine -----------------------------------------------------------------------

class TSeSkinEngine : public QObject {
  Q_OBJECT

 public:
  explicit TSeSkinEngine(QObject* parent = nullptr);

  // Reads a skin file; a name without a folder is taken from the program folder. A missing,
  // unreadable or broken file leaves the built-in look (an empty sheet) and returns false;
  // nothing is reported.
  bool LoadFromFile(const std::string& FileName);
  // The file last asked for (as given), and the sheet in force: empty for the built-in look.
  const std::string& SkinFile() const { return FSkinFile; }
  const QString& StyleSheet() const { return FStyleSheet; }
  bool Active() const { return !FStyleSheet.isEmpty(); }

  // True when Qt reads the whole text as style rules. Qt tells a parse error only by a
  // warning while it polishes a widget, so a hidden probe is polished with the warning caught.
  static bool StyleSheetParses(const QString& Sheet);

 signals:
  void SkinChanged();

 private:
  std::string FSkinFile;
  QString FStyleSheet;
};

// ---- Skinned form border -----------------------------------------------------------------

class TSeSkinForm : public QObject {
  Q_OBJECT

 public:
  enum TCaptionButton { cbSystem, cbRollUp, cbMinimize, cbMaximize, cbClose };
  enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

  static constexpr int BorderWidth = 4;     // the sizing border around the window
  static constexpr int CaptionHeight = 24;  // the caption bar below the top border

  // Makes Form a frameless top-level window with our border and caption bar. Form owns this.
  explicit TSeSkinForm(QWidget* Form, TSeSkinEngine* Engine = nullptr);
  ~TSeSkinForm() override;

  QWidget* Form() const { return FForm; }
  QWidget* ClientArea() const;
  QWidget* CaptionBar() const;
  QAbstractButton* CaptionButton(TCaptionButton Button) const;

  // The client area's size; setting it sizes the window around it (border and caption added).
  QSize ClientSize() const;
  void SetClientSize(int Width, int Height);
  // The window size for a client area of the given size.
  static QSize FormSizeFor(const QSize& Client);

  // Keeps a child of the client area at its present distances to the named edges of the
  // client area whenever the area is resized (left and right: it widens; right only: it
  // moves). Without akLeft/akTop the child keeps its distance to the right/bottom edge.
  void SetAnchors(QWidget* Child, int Anchors);

  void SetEngine(TSeSkinEngine* Engine);
  TSeSkinEngine* Engine() const { return FEngine; }
  // Applies the engine's sheet (or the built-in look) now; the engine's changes apply by
  // themselves.
  void ApplySkin();

  // Stay on top of other windows; may change at any time, the window keeps its place, size,
  // state and visibility.
  bool StayOnTop() const { return FStayOnTop; }
  void SetStayOnTop(bool Value);

  // Rolling up leaves only the caption bar; rolling down gives the window its height back.
  bool RolledUp() const { return FRolledUp; }
  void RollUp();
  void RollDown();
  void ToggleRollUp();
  // The window's height when it is not rolled up (its present height otherwise).
  int NormalHeight() const;

  void Minimize();
  void ToggleMaximize();

  // Moves the window's top left corner, as dragging the caption does: within MagneticValue
  // pixels of an edge of the screen's work area the window snaps to that edge.
  void MoveTo(const QPoint& TopLeft);
  static QPoint SnapToEdges(const QRect& Window, const QRect& WorkArea, int Distance);

  QMenu* SystemMenu() const { return FSystemMenu; }
  // Sets the system menu's items to what the window's state allows, then opens it.
  void UpdateSystemMenu();
  void ShowSystemMenu(const QPoint& GlobalPos);

  bool Magnetic = true;
  int MagneticValue = 20;
  bool Sizeable = true;
  int FadeInTime = 400;  // ms; 0 shows the window at once

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TSeSkinFrame;
  friend class TSeSkinCaption;

  struct TAnchorInfo {
    int Anchors;
    QRect Design;  // the child's geometry when anchored
    QSize Client;  // the client size then
  };

  void LayoutChildren();
  void ApplyAnchors();
  void UpdateCaption();
  void UpdateMaximizeGlyph();
  void SetCaptionActive(bool Active);
  void StartFadeIn();
  void EnterKeyboardMode(bool Sizing);
  QRect WorkArea() const;
  QSize MinimumFormSize() const;

  QWidget* FForm;
  QPointer<TSeSkinEngine> FEngine;
  TSeSkinFrame* FFrame;
  TSeSkinCaption* FCaption;
  QWidget* FClient;
  QLabel* FCaptionText;
  std::map<TCaptionButton, QToolButton*> FButtons;
  QMenu* FSystemMenu;
  QAction* FActRestore;
  QAction* FActMove;
  QAction* FActSize;
  QAction* FActMinimize;
  QAction* FActMaximize;
  QAction* FActClose;
  QPointer<QPropertyAnimation> FFade;
  std::map<QWidget*, TAnchorInfo> FAnchors;
  bool FStayOnTop = false;
  bool FRolledUp = false;
  int FRolledHeight = 0;     // the height to give back when rolling down
  int FRolledMinHeight = 0;  // the form's minimum height before rolling up
};

// ---- Skinned controls ----------------------------------------------------------------------

// A push button drawn by the skin's "TSeSkinButton" rules; the plain button without a skin.
class TSeSkinButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TSeSkinButton(QWidget* parent = nullptr);
  TSeSkinButton(const QString& Text, QWidget* parent);
};

// A transparent check box over the skinned background, drawn by the skin's
// "TSeSkinCheckBox" rules. The form repaints it when it is shown or painted.
class TSeSkinCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit TSeSkinCheckBox(QWidget* parent = nullptr);
  TSeSkinCheckBox(const QString& Text, QWidget* parent);
  // Draws the box again over the window (safe to call from the form's paint handler).
  void Repaint() { update(); }
};

// The program's icon at the sizes a window manager and the tray ask for, from the pictures
// compiled into the platform library (Program: "Lorvane" or "Dremmit").
QIcon ProgramIcon(const QString& Program);
