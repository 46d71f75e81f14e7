#pragma once
// A running program announces itself with a local socket named after it in
// the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder under the
// temporary folder, or in the home folder when another user holds that name).
// Another program asks whether that socket answers.

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace pm {

// The socket path for `name`.
QString instanceMarkerPath(const QString& name);

// Holds the marker while it lives. A stale socket left by a crashed run is
// replaced.
class InstanceMarker {
public:
    explicit InstanceMarker(const QString& name);
    ~InstanceMarker();
    bool listening() const;

    // Runs `handler` on this thread whenever another program asks this one
    // to show itself (askInstanceToShow).
    void onShowRequest(std::function<void()> handler);

private:
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> showRequest_;
};

// True when a program holding the marker `name` is running now.
bool isInstanceRunning(const QString& name);

// Asks the program holding the marker `name` to bring its window to the
// front; false when none took the request.
bool askInstanceToShow(const QString& name);

}  // namespace pm
