// Waiting for a condition on the GUI thread: the Qt events keep flowing
// between the checks (the same wait and hang guard as WaitFor).
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include "support/WaitFor.h"

// pause() runs after the events of each round, e.g. a wait for the next picture.
template <typename Done, typename Pause>
bool PumpUntil(Done&& done, Pause&& pause)
{
    return WaitFor(done, [&] {
        QCoreApplication::processEvents();
        pause();
    });
}

template <typename Done>
bool PumpUntil(Done&& done)
{
    return PumpUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
}
