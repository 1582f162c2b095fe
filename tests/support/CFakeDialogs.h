// The one test double of IDialogRunner: records every message dialog and
// plain message box it is asked for and answers from a script, so no window
// opens. Shared by the viewer controller's tests and the widget tests. User-
// interface thread only, as the runner it stands for.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "playback/IDialogRunner.h"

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

    // The boxes as "title: text", in order.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const MessageRecord& box : boxes) out.push_back(box.title + ": " + box.lines.at(0));
        return out;
    }
};
