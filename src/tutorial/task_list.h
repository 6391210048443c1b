#pragma once
// The small list of objectives beside the tutorial: each entry a text and a tick, the current
// one in yellow. Task adders put their objective on the list when their object is enabled, so
// content adds objectives by enabling objects as the tutorial goes on.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pa {

class Task : public Component {
public:
    Ref<Image> tickImage;
    Ref<Label> taskDescription;
    template <class V>
    void fields(V& v) {
        v("tickImage", tickImage);
        v("taskDescription", taskDescription);
    }

    void CreateTask(const std::string& desc);
    bool IsDone() const;
    void SetDone(bool done);
    glm::vec4 TextColor() const;
    void SetTextColor(const glm::vec4& c);
    std::string Text() const;

protected:
    bool wantsUpdate() const override { return false; }

private:
    friend class TaskList;
    glm::vec4 _baseColor{1.0f};  // the label's own colour, back once the entry is done
    bool _hasBase = false;
};

class TaskList : public Component {
public:
    const Template* taskPrefab = nullptr;
    std::vector<std::string> taskDescriptions;
    // Collapsed, only the entry to do shows and the panel shrinks round it; a tap opens the rest.
    bool collapsed = false;
    Ref<Label> countText;      // "2/3": where the list stands
    float headerHeight = 0;    // the panel's height besides the list (0 = the panel keeps its size)
    template <class V>
    void fields(V& v) {
        v("taskPrefab", taskPrefab);
        v("taskDescriptions", taskDescriptions);
        v("collapsed", collapsed);
        v("countText", countText);
        v("headerHeight", headerHeight);
    }
    static constexpr glm::vec4 kHighlight{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

    // None when the scene has no list.
    static TaskList* Instance();

    void AddTask(const std::string& desc);
    void SetSingleTask(const std::string& desc);
    void RemoveAllTasks();
    void RemoveTaskAt(int32_t index);
    void SwitchToNextTask();
    void ShowPanel(bool on);
    void SetCollapsed(bool on);
    bool callOperation(std::string_view name) override;  // "SwitchToNextTask", "ToggleList"

    const std::vector<Ref<Task>>& Tasks() const { return tasks; }
    int32_t CurrentTask() const { return _currentTask; }
    GameObject* Panel() const;

protected:
    void onCreate() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void highlight(int32_t index);
    void refresh();  // which entries show, the count and the panel's height
    std::vector<Ref<Task>> tasks;
    int32_t _currentTask = 0;
};

class TaskAdder : public Component {
public:
    std::string objective;  // the text shown, in the game's one language
    bool isSingleTask = false;
    bool isLastTask = false;
    template <class V>
    void fields(V& v) {
        v("objective", objective);
        v("isSingleTask", isSingleTask);
        v("isLastTask", isLastTask);
    }

    void AddNewTask(bool single);

protected:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
