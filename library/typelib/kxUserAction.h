#pragma once
// One thing the user asked for: a click, a key, a run of a command list or of
// a command log. What it sends may meet the same obstacle frame after frame
// (a port that is not open); such a notice is shown once per action, not once
// per frame. The handler of the click or key marks its whole length with a
// scoped UserAction. Actions nest: one that starts while another waits (a
// click during a run) gives its own notices. Outside any action every call
// counts as an action of its own.
#include <QList>

namespace kx {

class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction &) = delete;
    UserAction &operator=(const UserAction &) = delete;

    // True when the notice with this number has not been given yet in the
    // innermost action (always true outside one); it counts as given from now.
    static bool firstNotice(long number);

private:
    UserAction *m_outer;
    QList<long> m_noticed;
};

} // namespace kx
