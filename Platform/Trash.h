#pragma once

#include <string>

namespace Platform
{
// The desktop's trash as the freedesktop.org trash standard lays it out: "files/" holds what was deleted,
// "info/<name>.trashinfo" where it came from and when. A file on the file system of the home trash
// ("$XDG_DATA_HOME/Trash", by default "~/.local/share/Trash") goes there; one on another file system goes to
// "$topdir/.Trash/$uid" when the administrator made "$topdir/.Trash" (sticky, no link), else to
// "$topdir/.Trash-$uid" (mode 0700), since a rename across file systems would copy.
class Trash
{
public:
    // Moves the file or folder at the absolute `path` into the trash. False, with the system's reason in `error`,
    // when it could not be moved; the file then stays where it was and the trash gains no entry.
    static bool moveToTrash(const std::string& path, std::string& error);
    // The home trash folder, ending in "/".
    static std::string homeTrash();
    // The trash folder that `moveToTrash` uses for the path, ending in "/"; created when missing. Empty, with the
    // reason in `error`, when there is none.
    static std::string trashFor(const std::string& path, std::string& error);
    // The "Path=" value: every byte but the unreserved characters and "/" percent-encoded.
    static std::string encodePath(const std::string& path);
};
}
