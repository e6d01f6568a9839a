// Where a door's local screen can be viewed from: a Unix socket in its node
// directory named "zindo-<pid>.watch", how viewers find the doors running
// there, and who may be at either end. Whoever can write a node directory
// can put a socket there under a door's name, so both ends look at the
// peer's credentials before anything passes: the door serves only its own
// user and root, a viewer talks only to the door it named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_un;  // from <sys/un.h>, which only the platform's sources include

namespace door::platform {

// The pid that all-digit text names, or 0 for any other text. Nine digits
// are more than any pid has; a longer run names no door.
inline constexpr uint32_t kMostPid = 999999999;
int PidOfText(std::string_view digits);

// The directory process `pid` runs in: a door's node directory, for a
// viewer given the pid alone. False when this user may not look (or there
// is no such process).
bool WorkingDirectoryOf(int pid, std::string& directory);

// The socket's name in the node directory: "zindo-<pid>.watch".
std::string MirrorSocketName(int pid);
// The pids of the doors alive and listening in `directory`, lowest first.
std::vector<int> MirroredDoors(const std::string& directory);

// Removes, from the directory open as `dir_fd`, the sockets that doors no
// longer alive left behind (not `own_pid`'s: that name is the door's own).
void RemoveStaleSockets(int dir_fd, int own_pid);

// Makes the door's own socket name free: nothing there, or a link or a
// socket that is not this door's (planted, or left by an earlier process
// with the same pid) removed. Anything else is left alone. False when the
// name is not free; `notice` says what was found and done, for the sysop.
bool ClearOwnSocketName(int dir_fd, const std::string& name, std::string& notice);

// The address of `name` in `directory` (open as `dir_fd`). A path too long
// for a socket address goes through the descriptor instead; false when even
// that is too long.
bool MirrorSocketAddress(const std::string& directory, int dir_fd, const std::string& name,
                         sockaddr_un& address);

// The door's end: whether the peer on an accepted socket may view it, run
// by the door's own user or by root.
bool PeerMayView(int fd);

// The viewer's end: connects to door `pid` in `directory`, only when the
// socket's server is that door itself, run by this user or by root (the
// kernel took these credentials when the server began to listen), so a
// socket another user put in a shared node directory can neither show a
// screen of its own nor take the sysop's keys. Nothing is read or sent
// before. The descriptor is non-blocking; -1, with the reason in `error`,
// when there is no such door or it is not the one named.
int ConnectToDoor(const std::string& directory, int pid, std::string& error);

// The viewer's end, once door `pid` in `directory` has hung up on it:
// whether the door still runs and listens there, so that it dropped this
// viewer (for not reading) rather than ended. A door that ends removes its
// socket before it hangs up on its viewers; one killed outright leaves the
// socket, but its process is gone (or a zombie) a moment later, which this
// waits for briefly.
bool DoorStillListening(const std::string& directory, int pid);

}  // namespace door::platform
