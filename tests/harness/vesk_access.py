"""The program's windows as screen readers see them: through AT-SPI, the accessibility
bus of the desktop, from outside the program.

Runs inside tests/harness/with-display, whose private session bus starts the
accessibility bus (at-spi2-core) when the first toolkit asks for it. Uses pyatspi,
the binding screen readers themselves use. Every wait is on a condition with a
generous bound.
"""

import warnings

import pyatspi
from gi.repository import GLib

from vesk_basics import Failure, wait_until

__all__ = ["accessible_window", "descendant", "press", "action_names", "showing_menu"]

# The binding calls names its own library has since renamed; that is no news to a test.
warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi(\.|$)")

# Every call goes over D-Bus to the program's main loop, which a loaded machine may keep
# busy for a while: the library's own bound (under a second) is too short for CI.
pyatspi.setTimeout(30000, 60000)


def accessible_window(pid, title, timeout):
    """Waits for a top-level window of the process pid that the accessibility bus shows
    by the name title (its window title); returns its accessible."""

    def search():
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            try:
                if app.get_process_id() != pid:
                    continue
                for window in app:
                    if window is not None and window.name == title:
                        return window
            except GLib.GError:  # an application that went away meanwhile
                continue
        return None

    return wait_until(search, timeout, f'the accessible window "{title}" of pid {pid}', 0.1)


def descendant(root, role, name):
    """The one accessible under root with this role (a pyatspi.ROLE_ constant) and name."""
    found = pyatspi.findAllDescendants(root, lambda a: a.getRole() == role and a.name == name)
    if len(found) != 1:
        roles = [(a.getRoleName(), a.name) for a in pyatspi.findAllDescendants(root, bool)]
        raise Failure(f"{len(found)} accessibles of role {role} named {name!r}; all: {roles}")
    return found[0]


def showing_menu(pid, name):
    """The items of the process's menu (or submenu) whose name starts with name while it
    shows, each as (name, role name, checked, (x, y) centre on the screen); None while it
    does not show."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
            for menu in pyatspi.findAllDescendants(
                    app, lambda a: a.getRole() == pyatspi.ROLE_MENU and a.name.startswith(name)):
                items = [item for item in menu if item is not None]
                if not items or not all(_has(item, pyatspi.STATE_SHOWING) for item in items):
                    continue
                return [(item.name, item.getRoleName(), _has(item, pyatspi.STATE_CHECKED),
                         _centre(item)) for item in items]
        except GLib.GError:  # a menu or an application that went away meanwhile
            continue
    return None


def _has(accessible, state):
    return accessible.getState().contains(state)


def _centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x + box.width // 2, box.y + box.height // 2)


def action_names(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def press(accessible, name="click"):
    """Does the accessible's action of this name, as a screen reader's user would."""
    names = action_names(accessible)
    if name not in names:
        raise Failure(f"no action {name!r}, only {names}")
    if not accessible.queryAction().doAction(names.index(name)):
        raise Failure(f"the action {name!r} was refused")
