#include "Editor/Shell/Undo.h"

#include <utility>
#include <vector>

namespace
{
struct Step
{
    Undo::Command undo;
    Undo::Command redo;
};

void release(Undo::Command& command);

struct Stack
{
    // The blocks are owned through plain pointers, so the stack frees them when the program ends.
    ~Stack()
    {
        for (Step& step : steps)
        {
            release(step.undo);
            release(step.redo);
        }
    }

    std::vector<Step> steps;
    int index = 0; // steps before it are done, steps from it on are undone
};

Stack& stack()
{
    static Stack instance;
    return instance;
}

void release(Undo::Command& command)
{
    if (command.data && command.freeData)
        command.freeData(command.data);
    command.data = nullptr;
}

void dropFrom(Stack& s, int first)
{
    for (size_t i = size_t(first); i < s.steps.size(); ++i)
    {
        release(s.steps[i].undo);
        release(s.steps[i].redo);
    }
    s.steps.resize(size_t(first));
}
}

void Undo::addUndo(Command undo, Command redo)
{
    Stack& s = stack();
    if (s.index < int(s.steps.size()))
        dropFrom(s, s.index);
    s.steps.push_back(Step{std::move(undo), std::move(redo)});
    s.index = int(s.steps.size());
}

void Undo::undo()
{
    Stack& s = stack();
    if (s.steps.empty() || s.index <= 0)
        return;
    --s.index;
    Command& half = s.steps[size_t(s.index)].undo;
    if (half.action)
        half.action(&half);
}

void Undo::redo()
{
    Stack& s = stack();
    if (s.steps.empty() || s.index >= int(s.steps.size()))
        return;
    Command& half = s.steps[size_t(s.index)].redo;
    if (half.action)
        half.action(&half);
    ++s.index;
}

bool Undo::canUndo()
{
    return !stack().steps.empty() && stack().index > 0;
}

bool Undo::canRedo()
{
    return !stack().steps.empty() && stack().index < int(stack().steps.size());
}

void Undo::setLastRedoAction(Command command)
{
    Stack& s = stack();
    if (s.index <= 0 || s.index > int(s.steps.size()))
    {
        release(command); // handed over to the stack, which has nowhere to keep it
        return;
    }
    Command& redo = s.steps[size_t(s.index) - 1].redo;
    // The stack is the only owner of the block being replaced, so it goes now rather than leaking.
    release(redo);
    redo = std::move(command);
}

void Undo::clear()
{
    dropFrom(stack(), 0);
    stack().index = 0;
}

int Undo::getIndex()
{
    return stack().index;
}

int Undo::getStepCount()
{
    return int(stack().steps.size());
}
