#include "Editor/Shell/Undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records which half ran and which data it read, and counts the blocks still alive.
struct Block
{
    Block(std::string name, int* alive) : name(std::move(name)), alive(alive) { ++*alive; }
    ~Block() { --*alive; }
    std::string name;
    int* alive;
};

class UndoTest : public testing::Test
{
protected:
    void TearDown() override { Undo::clear(); }

    Undo::Command half(const std::string& name)
    {
        return Undo::Command::with<Block>([this](Undo::Command* self) { calls.push_back(static_cast<Block*>(self->data)->name); },
                                          new Block(name, &alive));
    }
    void push(const std::string& step) { Undo::addUndo(half(step + ".undo"), half(step + ".redo")); }

    std::vector<std::string> calls;
    int alive = 0;
};
}

TEST_F(UndoTest, anEmptyStackDoesNothing)
{
    Undo::undo();
    Undo::redo();
    EXPECT_FALSE(Undo::canUndo());
    EXPECT_FALSE(Undo::canRedo());
    EXPECT_EQ(Undo::getIndex(), 0);
}

TEST_F(UndoTest, undoAndRedoRunTheHalvesInStackOrderWithTheirOwnData)
{
    push("A");
    push("B");
    EXPECT_TRUE(Undo::canUndo());
    EXPECT_FALSE(Undo::canRedo());
    Undo::undo();
    Undo::undo();
    Undo::undo(); // nothing left to undo
    Undo::redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"B.undo", "A.undo", "A.redo"}));
    EXPECT_EQ(Undo::getIndex(), 1);
    EXPECT_TRUE(Undo::canUndo());
    EXPECT_TRUE(Undo::canRedo());
    Undo::redo();
    Undo::redo(); // nothing left to redo
    EXPECT_EQ(calls.back(), "B.redo");
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(UndoTest, aNewStepDropsTheUndoneStepsAndFreesTheirData)
{
    push("A");
    push("B");
    EXPECT_EQ(alive, 4);
    Undo::undo();
    push("C");
    EXPECT_EQ(alive, 4); // B's two blocks are gone, C's two are new
    EXPECT_EQ(Undo::getStepCount(), 2);
    EXPECT_EQ(Undo::getIndex(), 2);
    Undo::redo();
    Undo::undo();
    Undo::undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"B.undo", "C.undo", "A.undo"}));
    Undo::clear();
    EXPECT_EQ(alive, 0);
}

TEST_F(UndoTest, lastRedoActionReplacesTheHalfBeforeTheIndex)
{
    // A drag pushes a placeholder redo half and fills it in when it ends.
    Undo::setLastRedoAction(half("none")); // index 0: nothing to replace
    EXPECT_EQ(Undo::getStepCount(), 0);
    EXPECT_EQ(alive, 0);

    push("A");
    Undo::addUndo(half("B.undo"), Undo::Command{});
    Undo::redo(); // the placeholder is not reachable yet: B is done
    Undo::undo();
    Undo::undo(); // index 0
    Undo::redo(); // index 1
    Undo::setLastRedoAction(half("A.final"));
    Undo::undo();
    Undo::redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"B.undo", "A.undo", "A.redo", "A.undo", "A.final"}));
    EXPECT_EQ(alive, 3); // A.undo, A.final and B.undo: A.redo's block was freed when it was replaced
}
