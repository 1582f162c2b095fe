// A recording fake of the playback bar's viewer controller: every call is
// kept as "Name" or "Name:argument"; speed and slow mode follow the calls as
// the controller's do. GUI thread.
#pragma once

#include <string>
#include <vector>

#include "ui/timeline/IPlaybackViewer.h"

// Lets a test preset what the bar reads and then check what the bar asked for. The getters return
// the public fields and leave no record; the commands update speed or slow where they affect them,
// then append to calls in order. A later click therefore sees the state that earlier clicks left
// behind.
class CFakePlaybackViewer : public IPlaybackViewer {
public:
    std::vector<std::string> calls;
    int32_t loaded = 1;
    int32_t speed = 1;
    int32_t slow = 0;

    int32_t IsLoaded() const override { return loaded; }
    void Play() override
    {
        speed = 1;
        Add("Play");
    }
    void Pause() override
    {
        slow = 0;
        Add("Pause");
    }
    void Stop() override
    {
        slow = 0;
        speed = 1;
        Add("Stop");
    }
    int32_t GetSpeed() const override { return speed; }
    int32_t IsSlowMode() const override { return slow; }
    void SlowPlay(int8_t s) override
    {
        slow = 1;
        speed = s;
        // std::to_string has no int8_t overload, so s widens to int and prints as a number: -1
        // gives "SlowPlay:-1".
        Add("SlowPlay:" + std::to_string(s));
    }
    void ChangeSpeed(int8_t s) override
    {
        speed = s;
        Add("ChangeSpeed:" + std::to_string(s));
    }
    void Step(int8_t command) override { Add("Step:" + std::to_string(command)); }
    void NextRecord() override { Add("NextRecord"); }
    void PreRecord() override { Add("PreRecord"); }
    void SeekWithDst(int64_t local, int32_t unused) override
    {
        Add("SeekWithDst:" + std::to_string(local) + "," + std::to_string(unused));
    }
    void ShowForgedNotice(int32_t id) override { Add("ShowForgedNotice:" + std::to_string(id)); }

    // Swapping empties the record, so the next check sees only later calls.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

private:
    void Add(const std::string& call) { calls.push_back(call); }
};
