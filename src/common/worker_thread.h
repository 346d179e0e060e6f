#pragma once
// The start of a worker's own thread: a POSIX thread, so that the stack
// size can be chosen, running one member function of the worker.

#include <pthread.h>

#include <cstddef>

// Starts Thread running (Self->*Run)() on a stack of StackBytes; false when
// the thread could not be created, and then Thread is not to be joined.
template <class TWorker, void (TWorker::*Run)()>
bool StartWorkerThread(pthread_t& Thread, size_t StackBytes, TWorker* Self)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, StackBytes);
    auto main = [](void* Worker) -> void* {
        (static_cast<TWorker*>(Worker)->*Run)();
        return nullptr;
    };
    const bool started = pthread_create(&Thread, &attr, main, Self) == 0;
    pthread_attr_destroy(&attr);
    return started;
}
