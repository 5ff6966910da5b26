// The class library's action list: named commands with an enabled state and a shortcut, and
// one update event that recomputes the states. Executing an action always runs the update
// first, so a command that ought to be disabled does nothing however it is reached.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TActionList;

class TAction {
 public:
  TAction(TActionList* list, std::string caption, QKeySequence shortCut);

  bool Enabled = true;
  std::string Caption;
  QKeySequence ShortCut;
  std::function<void()> OnExecute;

  // Runs the owning list's update, then OnExecute only when the action is still enabled.
  // True when the action ran.
  bool Execute();

  TActionList* ActionList() const { return FList; }

 private:
  TActionList* FList;
};

class TActionList : public QObject {
  Q_OBJECT

 public:
  explicit TActionList(QObject* parent = nullptr);
  ~TActionList() override;

  // The update event (the refresh of the enabled states).
  std::function<void()> OnUpdate;
  void Update();

  // A new action owned by the list.
  TAction* Add(const std::string& caption, const QKeySequence& shortCut = {});
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return FActions; }

  // Makes the shortcuts of all actions work while `window` is the active window. Each key
  // executes its action; what the command raises goes to the application's handler.
  void InstallShortcuts(QWidget* window);

 private:
  std::vector<std::unique_ptr<TAction>> FActions;
  std::vector<QPointer<QShortcut>> FShortcuts;
};
