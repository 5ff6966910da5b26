/*
 * Keeps actions that their list creates and owns. Executing an action runs the list's update
 * first. InstallShortcuts binds each action's key sequence to a window, so pressing the key
 * executes the action.
 */
#include "platform/ActionList.h"

#include <QShortcut>
#include <QWidget>

#include "platform/Application.h"

TAction::TAction(TActionList* list, std::string caption, QKeySequence shortCut)
    : Caption(std::move(caption)), ShortCut(std::move(shortCut)), FList(list) {}

bool TAction::Execute() {
  // The update runs before Enabled is read, so the state it computes decides this call; an action
  // without a list skips it.
  if (FList) FList->Update();
  if (!Enabled) return false;
  if (OnExecute) OnExecute();
  return true;
}

TActionList::TActionList(QObject* parent) : QObject(parent) {}

TActionList::~TActionList() = default;

void TActionList::Update() {
  if (OnUpdate) OnUpdate();
}

TAction* TActionList::Add(const std::string& caption, const QKeySequence& shortCut) {
  FActions.push_back(std::make_unique<TAction>(this, caption, shortCut));
  return FActions.back().get();
}

void TActionList::InstallShortcuts(QWidget* window) {
  // Shortcuts from an earlier call are deleted first, so calling again does not double the keys;
  // the QPointer reads null for one already destroyed with its window.
  for (const QPointer<QShortcut>& s : FShortcuts) delete s.data();
  FShortcuts.clear();
  for (const auto& action : FActions) {
    if (action->ShortCut.isEmpty()) continue;
    auto* shortcut = new QShortcut(action->ShortCut, window);
    shortcut->setContext(Qt::WindowShortcut);
    TAction* a = action.get();
    QObject::connect(shortcut, &QShortcut::activated, window, [a] { Guarded([a] { a->Execute(); }); });
    FShortcuts.push_back(shortcut);
  }
}
