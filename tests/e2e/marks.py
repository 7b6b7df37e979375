"""Marks on a scenario, read by run_e2e.py: which window manager and which monitors it
runs under, what of the machine it cannot share with another test, and which build it
needs."""


# The window managers the window's place and state are checked under again, so that
# nothing rests on openbox's habits.
OTHER_WMS = ("xfwm4", "icewm")


def under(wm):
    """Marks a scenario as run under the named window manager instead of openbox."""

    def mark(scenario):
        scenario.wm = wm
        return scenario

    return mark


def also_under(*wms):
    """Marks a scenario as run again under each named window manager, as a test of its
    own named <scenario>_<window manager>."""

    def mark(scenario):
        scenario.also_under = wms
        return scenario

    return mark


def on_monitors(*monitors, whole_screen=False):
    """Marks a scenario as run on an X screen made of several monitors, each given as
    (name, width, height, left, top), the first one primary. The screen is as large as
    they need. With whole_screen the X server's own monitor of the whole screen stays
    beside them, as Xvfb leaves it."""

    def mark(scenario):
        scenario.monitors = monitors
        scenario.whole_screen = whole_screen
        return scenario

    return mark


def shares(*resources):
    """Marks a scenario that uses something of the machine's that no other test may use at
    the same moment (one name a thing): ctest runs the end-to-end tests side by side, each
    on its own display, and takes these as resource locks."""

    def mark(scenario):
        scenario.shares = resources
        return scenario

    return mark


def sanitizer_only(scenario):
    """Marks a scenario that only a sanitized build can run (a test of its own, not part
    of the end-to-end suite)."""
    scenario.sanitizer_only = True
    return scenario
