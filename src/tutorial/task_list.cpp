/*
 * Builds and keeps the on-screen list of objectives. Each text becomes an entry made from a
 * template, and one index marks the entry to do; an index equal to the number of entries means
 * that all are done. Adding, removing, advancing and collapsing end in one refresh that settles
 * which entries show, the count text and the panel's height. Adders find the list through a global
 * pointer guarded by a life token.
 */
#include "tutorial/task_list.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

namespace {
TaskList* gList = nullptr;
Life gListLife;
}  // namespace

// ---- Task ----

void Task::CreateTask(const std::string& desc) {
    if (Label* l = taskDescription.get()) {
        l->setText(desc);
        // The label's colour is taken once, before any highlight. A second call on a yellow entry
        // would otherwise store yellow as the colour to go back to.
        if (!_hasBase) _baseColor = l->color, _hasBase = true;
    }
    SetDone(false);
}

// The tick image itself holds the done state, so an entry without one never reads as done.
bool Task::IsDone() const {
    Image* i = tickImage.get();
    return i && i->enabled();
}

void Task::SetDone(bool done) {
    if (Image* i = tickImage.get()) i->setEnabled(done);
}

glm::vec4 Task::TextColor() const {
    Label* l = taskDescription.get();
    return l ? l->color : glm::vec4(1.0f);
}

void Task::SetTextColor(const glm::vec4& c) {
    if (Label* l = taskDescription.get()) l->setColor(c);
}

std::string Task::Text() const {
    Label* l = taskDescription.get();
    return l ? l->text : std::string();
}

// ---- TaskList ----

TaskList* TaskList::Instance() {
    // The bare pointer cannot tell that the list has gone, so its life token is asked first and a
    // dead list reads as none.
    if (gList && (!gListLife || !gListLife->alive)) gList = nullptr;
    return gList;
}

void TaskList::onCreate() {
    gList = this;
    gListLife = life();
    _currentTask = 0;
    tasks.clear();
    for (const std::string& d : taskDescriptions) AddTask(d);
    if (tasks.empty()) ShowPanel(false);
    refresh();
}

void TaskList::onDestroy() {
    // A newer list may have taken the global place already; only the list that still holds it
    // gives it up.
    if (gList == this) gList = nullptr;
}

GameObject* TaskList::Panel() const {
    return object().parent() ? object().parent() : &object();
}

void TaskList::ShowPanel(bool on) {
    Panel()->setActive(on);
}

void TaskList::highlight(int32_t index) {
    if (index < 0 || index >= int32_t(tasks.size())) return;
    if (Task* t = tasks[size_t(index)].get()) t->SetTextColor(kHighlight);
}

void TaskList::AddTask(const std::string& desc) {
    Engine* engine = services().engine;
    if (!taskPrefab || !engine) {
        Log::warn("Task list " + object().name + " has no entry template: \"" + desc + "\" is not shown");
        return;
    }
    GameObject* entry = engine->instantiate(taskPrefab->id, &scene(), &object());
    Task* task = entry ? entry->get<Task>() : nullptr;
    if (!task) {
        Log::warn("Task list " + object().name + ": its entry template has no Task");
        if (entry) scene().destroy(entry);
        return;
    }
    entry->setLocalScale(glm::vec3(1.0f));
    entry->setLocalPosition(glm::vec3(0.0f));
    task->CreateTask(desc);
    tasks.push_back(task);
    // the entry standing at the current place is the one to do (after a removal, say)
    if (int32_t(tasks.size()) - 1 == _currentTask) highlight(_currentTask);
    refresh();
}

// Keeps the index on the same objective where it can. With the index at 2, removing entry 0 lowers
// it to 1, still the same entry; removing entry 2 leaves it at 2, where the following entry now
// stands and turns yellow.
void TaskList::RemoveTaskAt(int32_t index) {
    if (index < 0 || index >= int32_t(tasks.size())) {
        Log::warn("Task list: no entry " + std::to_string(index) + " to remove (" + std::to_string(tasks.size()) +
                  " entries)");
        return;
    }
    if (Task* t = tasks[size_t(index)].get()) scene().destroy(&t->object());
    tasks.erase(tasks.begin() + index);
    // the current entry keeps its place: entries before it move it down with them
    if (index < _currentTask)
        --_currentTask;
    else if (index == _currentTask)
        highlight(_currentTask);
    refresh();
}

void TaskList::RemoveAllTasks() {
    while (!tasks.empty()) RemoveTaskAt(0);
    _currentTask = 0;
    refresh();
}

void TaskList::SetCollapsed(bool on) {
    collapsed = on;
    refresh();
}

void TaskList::refresh() {
    const int32_t n = int32_t(tasks.size());
    // with every entry done the last one stays in sight, ticked
    const int32_t shown = std::clamp(_currentTask, 0, std::max(0, n - 1));
    float height = 0;
    int32_t visible = 0;
    for (int32_t i = 0; i < n; ++i) {
        Task* t = tasks[size_t(i)].get();
        if (!t) continue;
        const bool on = !collapsed || i == shown;
        t->object().setActive(on);
        if (!on) continue;
        if (auto* r = t->object().get<UiRect>()) height += r->size.y;
        ++visible;
    }
    // The minimum keeps the count inside the list: with 3 entries all done the index is 3, and the
    // text reads "3/3".
    if (Label* c = countText.get())
        c->setText(n == 0 ? std::string() : std::to_string(std::min(_currentTask + 1, n)) + "/" + std::to_string(n));
    if (headerHeight <= 0) return;
    auto* panel = Panel()->get<UiRect>();
    if (!panel) return;
    float spacing = 0, padding = 0;
    if (auto* list = object().get<ScrollList>()) spacing = list->spacing, padding = list->padding;
    // Gaps lie only between visible entries. With a header of 40, entries of 30, spacing 5 and
    // padding 8, three open entries give 40 + 90 + 10 + 16 = 156, and a collapsed list gives 40 +
    // 30 + 0 + 16 = 86.
    panel->setSize({panel->size.x, headerHeight + height + spacing * float(std::max(0, visible - 1)) + 2 * padding});
}

void TaskList::SetSingleTask(const std::string& desc) {
    RemoveAllTasks();
    AddTask(desc);
}

void TaskList::SwitchToNextTask() {
    // Calls past the end do nothing, so a guide that replays more finished steps than the list has
    // entries does no harm.
    if (_currentTask >= int32_t(tasks.size())) return;
    if (Task* t = tasks[size_t(_currentTask)].get()) {
        t->SetDone(true);
        if (t->_hasBase) t->SetTextColor(t->_baseColor);  // only the entry to do stands out
    }
    ++_currentTask;
    highlight(_currentTask);
    refresh();
}

bool TaskList::callOperation(std::string_view name) {
    if (name == "SwitchToNextTask") {
        SwitchToNextTask();
        return true;
    }
    if (name == "ToggleList") {
        SetCollapsed(!collapsed);
        return true;
    }
    return false;
}

// ---- TaskAdder ----

void TaskAdder::AddNewTask(bool single) {
    TaskList* list = TaskList::Instance();
    if (!list) {
        Log::warn("Task \"" + objective + "\" has no task list to go on");
        return;
    }
    list->ShowPanel(true);
    if (single) list->RemoveAllTasks();
    list->AddTask(objective);
}

void TaskAdder::onEnable() {
    AddNewTask(isSingleTask);
}

void TaskAdder::onDisable() {
    // Hides the panel but leaves the entries on the list; the next adder shows the panel again.
    if (!isLastTask) return;
    if (TaskList* list = TaskList::Instance()) list->ShowPanel(false);
}

}  // namespace pa
