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
        l->text = desc;
        if (!_hasBase) _baseColor = l->color, _hasBase = true;
    }
    SetDone(false);
}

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
    if (Label* l = taskDescription.get()) l->color = c;
}

std::string Task::Text() const {
    Label* l = taskDescription.get();
    return l ? l->text : std::string();
}

// ---- TaskList ----

TaskList* TaskList::Instance() {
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
}

void TaskList::onDestroy() {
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
}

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
}

void TaskList::RemoveAllTasks() {
    while (!tasks.empty()) RemoveTaskAt(0);
    _currentTask = 0;
}

void TaskList::SetSingleTask(const std::string& desc) {
    RemoveAllTasks();
    AddTask(desc);
}

void TaskList::SwitchToNextTask() {
    if (_currentTask >= int32_t(tasks.size())) return;
    if (Task* t = tasks[size_t(_currentTask)].get()) {
        t->SetDone(true);
        if (t->_hasBase) t->SetTextColor(t->_baseColor);  // only the entry to do stands out
    }
    ++_currentTask;
    highlight(_currentTask);
}

bool TaskList::callOperation(std::string_view name) {
    if (name == "SwitchToNextTask") {
        SwitchToNextTask();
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
    if (!isLastTask) return;
    if (TaskList* list = TaskList::Instance()) list->ShowPanel(false);
}

}  // namespace pa
