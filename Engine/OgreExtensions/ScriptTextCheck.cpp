#include "Engine/OgreExtensions/ScriptTextCheck.h"

#include <map>
#include <set>
#include <vector>

namespace
{
bool isNewline(char c)
{
    return c == '\n' || c == '\r';
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Follows OGRE 1.12's lexer state by state, so that a brace or a "$" counts exactly where OGRE's counts: not inside
// comments or quotes, and a "//" only at the start of a word.
class Checker
{
public:
    ScriptTextFault run(const std::string& text)
    {
        char last = 0;
        for (char c : text)
        {
            step(c, last);
            if (!fault.what.empty())
                return fault;
            if (c == '\r' || (c == '\n' && last != '\r'))
            {
                ++line;
                endLine();
            }
            last = c;
        }
        if (state == Word || state == Variable)
            endWord();
        if (!fault.what.empty())
            return fault;
        if (state == Quote)
            return {quoteLine, "the quote opened at line " + std::to_string(quoteLine) + " is not closed"};
        if (!openLines.empty())
            return {openLines.back(), "the block opened at line " + std::to_string(openLines.back()) +
                                          " is not closed"};
        // Also in a script that imports others: OGRE's lookup of a variable that the script itself never sets
        // crashes whatever the imports hold.
        for (const Found& read : reads)
            if (!sets.count(read.name))
                return {read.line, "the variable \"" + read.name + "\" at line " + std::to_string(read.line) +
                                       " is never set"};
        // OGRE expands a variable's value again after it put it in, so a value that leads back to its own
        // variable expands for ever and overflows the stack.
        for (const auto& set : setLines)
        {
            std::set<std::string> visited;
            if (leadsTo(set.first, set.first, visited))
                return {set.second, "the variable \"" + set.first + "\" set at line " + std::to_string(set.second) +
                                        " refers to itself"};
        }
        return {};
    }

private:
    enum State
    {
        Ready,
        Comment,
        MultiComment,
        PossibleComment,
        Word,
        Quote,
        Variable
    };

    void step(char c, char last)
    {
        switch (state)
        {
        case Ready:
            if (c == '"')
            {
                quoteLine = line;
                state = Quote;
            }
            else if (c == '$')
                startWord(c, Variable);
            else if (c == '{' || c == '}')
                startWord(c, Word); // OGRE's lexer reads "}x" as one word: a brace only stands alone
            else if (c == ':')
                previousWord = ":";
            else if (!isNewline(c) && !isWhitespace(c))
                startWord(c, c == '/' ? PossibleComment : Word);
            break;
        case Comment:
            if (isNewline(c))
                state = Ready;
            break;
        case MultiComment:
            if (c == '/' && last == '*')
                state = Ready;
            break;
        case PossibleComment:
            if (c == '/' && last == '/')
            {
                state = Comment;
                break;
            }
            if (c == '*' && last == '/')
            {
                state = MultiComment;
                break;
            }
            state = Word;
            wordAt(c);
            break;
        case Word:
        case Variable:
            wordAt(c);
            break;
        case Quote:
            // A quote after a backslash is part of the word.
            if (c == '"' && last != '\\')
            {
                takeValue(quoted);
                quoted.clear();
                previousWord = "\"";
                state = Ready;
            }
            else
                quoted += c;
            break;
        }
    }

    // A block's header is the line of its "{", or the last line with words before it when the "{" stands alone.
    void endLine()
    {
        if (lineHasWords)
            lastLineVariable = lineVariable;
        lineHasWords = false;
        lineVariable = Found();
    }

    void startWord(char c, State wordState)
    {
        word.assign(1, c);
        state = wordState;
    }

    void wordAt(char c)
    {
        if (isNewline(c) || isWhitespace(c))
        {
            endWord();
            state = Ready;
        }
        else if (c == '{' || c == '}' || c == ':')
        {
            endWord();
            state = Ready;
            if (c == ':')
                previousWord = ":";
            else
                brace(c);
        }
        else
            word += c;
    }

    void endWord()
    {
        if (state == Word && (word == "{" || word == "}"))
        {
            brace(word[0]);
            return;
        }
        lineHasWords = true;
        if (state == Variable && lineVariable.name.empty())
            lineVariable = {word, line};
        takeValue(word);
        if (state == Variable && previousWord == "set")
        {
            sets.insert(word);
            setLines.emplace(word, line);
            settingName = word;
        }
        else if (state == Variable)
            reads.push_back({word, line});
        // "set $name value" may stand anywhere; reading "$name" needs a block around it.
        if (state == Variable && openLines.empty() && previousWord != "set" && fault.what.empty())
            fault = {line, "the variable \"" + word + "\" at line " + std::to_string(line) + " stands outside a block"};
        previousWord = word;
    }

    void brace(char c)
    {
        previousWord.assign(1, c);
        if (c == '{')
        {
            // OGRE's compiler reads a variable in a header with no block around it to look it up in: it crashes.
            const Found& header = lineHasWords ? lineVariable : lastLineVariable;
            if (!header.name.empty())
                fault = {header.line, "the variable \"" + header.name + "\" at line " + std::to_string(header.line) +
                                          " stands in the header of a block"};
            openLines.push_back(line);
            lineHasWords = false;
            lastLineVariable = lineVariable = Found();
            return;
        }
        lineHasWords = false;
        lastLineVariable = lineVariable = Found();
        if (openLines.empty())
        {
            fault = {line, "the \"}\" at line " + std::to_string(line) + " closes no block"};
            return;
        }
        openLines.pop_back();
    }

    // The word or quote after "set $name" is its value; the variables named in it are what it expands to.
    void takeValue(const std::string& value)
    {
        if (settingName.empty())
            return;
        for (size_t dollar = value.find('$'); dollar != std::string::npos; dollar = value.find('$', dollar + 1))
        {
            size_t end = dollar + 1;
            while (end < value.size() && !isWhitespace(value[end]) && !isNewline(value[end]) && value[end] != '"' &&
                   value[end] != '{' && value[end] != '}' && value[end] != '$')
                ++end;
            const std::string name = value.substr(dollar, end - dollar);
            expansions[settingName].insert(name);
            reads.push_back({name, line});
        }
        settingName.clear();
    }

    bool leadsTo(const std::string& from, const std::string& target, std::set<std::string>& visited) const
    {
        const auto named = expansions.find(from);
        if (named == expansions.end())
            return false;
        for (const std::string& next : named->second)
            if (next == target || (visited.insert(next).second && leadsTo(next, target, visited)))
                return true;
        return false;
    }

    struct Found
    {
        std::string name;
        int line = 0;
    };

    State state = Ready;
    int line = 1;
    bool lineHasWords = false;
    Found lineVariable;
    Found lastLineVariable;
    std::set<std::string> sets;
    std::map<std::string, int> setLines;
    std::map<std::string, std::set<std::string>> expansions;
    std::string settingName;
    std::string quoted;
    std::vector<Found> reads;
    int quoteLine = 0;
    std::string word;
    std::string previousWord;
    std::vector<int> openLines;
    ScriptTextFault fault;
};
}

ScriptTextFault findScriptTextFault(const std::string& text)
{
    return Checker().run(text);
}
