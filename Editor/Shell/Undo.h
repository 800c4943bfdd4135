#pragma once

#include <functional>

// The editor's one undo stack. It knows nothing of what it undoes: a step is an undo half and a redo half, each a
// callback with a data block that only the callback understands. The stack owns every data block and frees it
// when its step is dropped.
class Undo
{
public:
    struct Command
    {
        // Called with a pointer to this very half, so that it reads its own data.
        std::function<void(Command*)> action;
        void* data = nullptr;
        // Frees `data`; without it the block is not freed. `Command::with` fills it in.
        void (*freeData)(void*) = nullptr;

        // A half that owns a heap block of type T (created with new).
        template <class T>
        static Command with(std::function<void(Command*)> action, T* data)
        {
            return Command{std::move(action), data, [](void* block) { delete static_cast<T*>(block); }};
        }
    };

    // Drops the steps that were undone, appends this one and makes it the newest done step.
    static void addUndo(Command undo, Command redo);
    static void undo();
    static void redo();
    static bool canUndo();
    static bool canRedo();
    // Replaces the redo half of the newest done step; a drag records its end state here when it finishes.
    // With no done step nothing changes and the command's block is freed.
    static void setLastRedoAction(Command command);
    // Drops every step, for a new scene whose objects the old steps no longer point at.
    static void clear();

    // The number of steps that are done (0 to getStepCount()).
    static int getIndex();
    static int getStepCount();
};
