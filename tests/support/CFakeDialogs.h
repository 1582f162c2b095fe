// The one test double of IDialogRunner: records every message dialog and
// plain message box it is asked for and answers from a script, so no window
// opens. Shared by the viewer controller's tests and the widget tests. User-
// interface thread only, as the runner it stands for.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "viewer/IDialogRunner.h"

struct MessageRecord {
    std::string title;
    std::vector<std::string> lines;
    int32_t buttons;
};

class CFakeDialogs : public IDialogRunner {
public:
    // Password answers in order; when they run out the dialog is cancelled.
    std::deque<std::pair<int32_t, std::string>> passwords;
    int32_t passwordRuns = 0;
    int32_t dstAnswer = kDialogOk;
    int32_t dstRuns = 0;
    std::vector<MessageRecord> messages;
    // Message-dialog answers in order; messageAnswer when they run out.
    std::deque<int32_t> messageAnswers;
    int32_t messageAnswer = kDialogOk;
    std::vector<MessageRecord> boxes;  // text as the one line, style as buttons
    // Progress dialog: polled every millisecond (real time) until done;
    // onProgressPoll runs after each poll that is not done (a test moves
    // its clock or presses Cancel there). The loading thread may watch the
    // poll count.
    int32_t progressRuns = 0;
    std::string progressTitle;
    std::thread::id progressThread;  // the thread that ran the dialog
    std::atomic<int32_t> progressPolls{0};
    int32_t shownPolls = 0;          // polls that asked for the window
    ProgressView firstShown;         // the first of them
    bool progressGaveUp = false;     // still not done after the 60 s guard
    std::function<void(const ProgressView&, const std::function<void()>& cancel)> onProgressPoll;

    int32_t RunPasswordDialog(std::string* text) override
    {
        ++passwordRuns;
        if (passwords.empty())
            return kDialogCancel;
        const auto [answer, typed] = passwords.front();
        passwords.pop_front();
        *text = typed;
        return answer;
    }
    int32_t RunDstChoice() override
    {
        ++dstRuns;
        return dstAnswer;
    }
    int32_t RunMessageDialog(const std::string& title, const std::vector<std::string>& lines,
                             int32_t buttons) override
    {
        messages.push_back({title, lines, buttons});
        if (messageAnswers.empty())
            return messageAnswer;
        const int32_t answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    int32_t ShowMessageBox(const std::string& text, const std::string& title,
                           uint32_t style) override
    {
        boxes.push_back({title, {text}, int32_t(style)});
        return kDialogOk;
    }

    void RunProgressDialog(const std::string& title, const std::function<ProgressView()>& poll,
                           const std::function<void()>& cancel) override
    {
        ++progressRuns;
        progressTitle = title;
        progressThread = std::this_thread::get_id();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const ProgressView view = poll();
            ++progressPolls;
            if (view.done)
                return;
            if (view.visible && shownPolls++ == 0)
                firstShown = view;
            if (onProgressPoll)
                onProgressPoll(view, cancel);
            if (std::chrono::steady_clock::now() > giveUp) {
                progressGaveUp = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The boxes as "title: text", in order.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const MessageRecord& box : boxes) out.push_back(box.title + ": " + box.lines.at(0));
        return out;
    }
};
