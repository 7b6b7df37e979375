"""What a screen reader learns of the game, read over AT-SPI for the end-to-end suite.

Run under dbus-run-session with Debian's python3 (where python3-pyatspi lives). It
prints its session bus address first, for the game to join; then it answers each
request, one JSON object a line on stdin, with one JSON line on stdout. The services
that the bus starts share that stdout, so each line of ours begins with REPLY:

    {"op": "apps"}                the names of the applications on the desktop
    {"op": "tree", "app": NAME}   the application's accessible tree, or null
    {"op": "act", "app": NAME, "path": [i, j, ...], "action": "Press"}
                                  runs an action of the object at that child path
    {"op": "listen"}              starts recording name and description changes, objects
                                  shown and hidden, and changes of children
    {"op": "events"}              the changes recorded since the last request
    {"op": "table", "app": NAME, "path": [...]}
                                  the table at that path read through the table interface:
                                  its rows, columns, and each cell's name and description
    {"op": "hold", "app": NAME, "path": [...]}
                                  keeps the children of the object at that path, by name, as
                                  a screen reader keeps what it read; answers with their
                                  names and object paths
    {"op": "press held", "name": N}
                                  runs the first action of that kept object, whatever it
                                  offers now
    {"op": "watch focus"}         starts keeping the last object that took the focus
    {"op": "hold focused menu"}   keeps, by name, the menu that holds the object that last
                                  took the focus (as "menu") and its items, as a screen
                                  reader finds a menu that is no child of the application;
                                  answers with their names, roles and those checked
    {"op": "objects", "app": NAME}
                                  the object paths of the application's objects, its tree
                                  walked, and of the objects kept: {"bus", "objects":
                                  [{"path", "name", "role"}]}
    {"op": "press soon", "app": NAME, "name": N, "board": B}
                                  presses the first object named N as soon as it is there;
                                  answers with the count of the children of the object
                                  named B at that moment
    {"op": "held checked"}        the names of the kept objects that are checked now
    {"op": "fuzz", "bus": B, "paths": [...], "seed": S, "rounds": N}
                                  calls every method of every AT-SPI interface on each
                                  object path, offered or not, then N more at random,
                                  with arguments drawn from odd values (see fuzz_calls);
                                  answers with the counts, the slowest call and the
                                  problems: a call that had no answer, or one to an
                                  interface the object does not offer that was answered
    {"op": "enable"}              sets org.a11y.Status IsEnabled, as a desktop does for a
                                  screen reader
    {"op": "call", "app": NAME, "path": [...], "interface": I, "method": M,
     "signature": "(ii)", "args": [...]}
                                  calls a method of the object at that path straight over
                                  the accessibility bus, whatever the object offers, and
                                  answers with the reply or the error ("GetInterfaces":
                                  the interfaces the object says it offers); with "held": N
                                  in place of the path, of that kept object
"""

import json
import os
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

REPLY = "atspi-probe: "
LISTENED = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:state-changed:showing",
    "object:children-changed",
)
events = []
held = {}
focused = {}
a11y = {}


def accessibility_bus():
    """The connection to the accessibility bus, where the applications' objects live."""
    if "bus" not in a11y:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, GLib.VariantType("(s)"),
            Gio.DBusCallFlags.NONE, -1, None,
        ).unpack()[0]
        a11y["bus"] = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )
    return a11y["bus"]


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def node(acc, depth=0):
    """One object and, below it, its children as the screen reader is told of them."""
    actions = []
    try:
        action = acc.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    states = acc.getState()
    children = [acc.getChildAtIndex(i) for i in range(acc.childCount)] if depth < 8 else []
    return {
        "role": acc.getRoleName(),
        "name": acc.name,
        "description": acc.description,
        "actions": actions,
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "children": [node(c, depth + 1) for c in children if c is not None],
    }


def on_event(event):
    try:
        source = event.source
        events.append(
            {"type": event.type, "name": source.name, "description": source.description, "detail1": event.detail1}
        )
        if event.type.startswith("object:children-changed"):
            try:
                events[-1]["child path"] = event.any_data.path
                events[-1]["child"] = event.any_data.name
            except Exception as error:  # a child taken may be gone by now
                events[-1]["child error"] = str(error)
    except Exception as error:  # an object gone by now is no reason to stop listening
        events.append({"type": event.type, "error": str(error)})


def on_focus(event):
    if event.detail1:
        focused["last"] = event.source


def at_path(app_name, path):
    acc = application(app_name)
    for index in path:
        acc = acc.getChildAtIndex(index) if acc is not None else None
    return acc


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


INT_MAX, INT_MIN, UINT_MAX = 2**31 - 1, -(2**31), 2**32 - 1
MEGABYTE = "x" * (1 << 20)

# Every method of every AT-SPI interface, with the types of its arguments.
METHODS = {
    "Accessible": {
        "GetChildAtIndex": "i", "GetChildren": "", "GetIndexInParent": "", "GetRelationSet": "",
        "GetRole": "", "GetRoleName": "", "GetLocalizedRoleName": "", "GetState": "",
        "GetAttributes": "", "GetApplication": "", "GetInterfaces": "",
    },
    "Action": {
        "GetDescription": "i", "GetName": "i", "GetLocalizedName": "i", "GetKeyBinding": "i",
        "GetActions": "", "DoAction": "i",
    },
    "Application": {"GetLocale": "u", "GetApplicationBusAddress": "", "RegisterEventListener": "s",
                    "DeregisterEventListener": "s"},
    "Component": {
        "Contains": "iiu", "GetAccessibleAtPoint": "iiu", "GetExtents": "u", "GetPosition": "u",
        "GetSize": "", "GetLayer": "", "GetMDIZOrder": "", "GrabFocus": "", "GetAlpha": "",
        "SetExtents": "iiiiu", "SetPosition": "iiu", "SetSize": "ii", "ScrollTo": "u",
        "ScrollToPoint": "uii",
    },
    "EditableText": {
        "SetTextContents": "s", "InsertText": "isi", "CopyText": "ii", "CutText": "ii",
        "DeleteText": "ii", "PasteText": "i",
    },
    "Text": {
        "GetStringAtOffset": "iu", "GetText": "ii", "SetCaretOffset": "i", "GetTextBeforeOffset": "iu",
        "GetTextAtOffset": "iu", "GetTextAfterOffset": "iu", "GetCharacterAtOffset": "i",
        "GetAttributeValue": "is", "GetAttributes": "i", "GetDefaultAttributes": "",
        "GetCharacterExtents": "iu", "GetOffsetAtPoint": "iiu", "GetNSelections": "",
        "GetSelection": "i", "AddSelection": "ii", "RemoveSelection": "i", "SetSelection": "iii",
        "GetRangeExtents": "iiu", "GetBoundedRanges": "iiiiuuu", "GetAttributeRun": "ib",
        "GetDefaultAttributeSet": "", "ScrollSubstringTo": "iiu", "ScrollSubstringToPoint": "iiuii",
    },
    "Value": {},
    "Table": {
        "GetAccessibleAt": "ii", "GetIndexAt": "ii", "GetRowAtIndex": "i", "GetColumnAtIndex": "i",
        "GetRowDescription": "i", "GetColumnDescription": "i", "GetRowExtentAt": "ii",
        "GetColumnExtentAt": "ii", "GetRowHeader": "i", "GetColumnHeader": "i",
        "GetSelectedRows": "", "GetSelectedColumns": "", "IsRowSelected": "i",
        "IsColumnSelected": "i", "IsSelected": "ii", "AddRowSelection": "i",
        "AddColumnSelection": "i", "RemoveRowSelection": "i", "RemoveColumnSelection": "i",
        "GetRowColumnExtentsAtIndex": "i",
    },
    "TableCell": {"GetRowHeaderCells": "", "GetColumnHeaderCells": "", "GetRowColumnSpan": ""},
    "Selection": {
        "GetSelectedChild": "i", "SelectChild": "i", "DeselectSelectedChild": "i",
        "IsChildSelected": "i", "SelectAll": "", "ClearSelection": "", "DeselectChild": "i",
    },
    "Image": {"GetImageExtents": "u", "GetImagePosition": "u", "GetImageSize": ""},
    "Hypertext": {"GetNLinks": "", "GetLink": "i", "GetLinkIndex": "i"},
    "Hyperlink": {"GetObject": "i", "GetURI": "i", "IsValid": ""},
    "Document": {"GetLocale": "", "GetAttributeValue": "s", "GetAttributes": ""},
}
PROPERTIES = {
    "Accessible": ["Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"],
    "Action": ["NActions"],
    "Application": ["ToolkitName", "Version", "Id", "AtspiVersion"],
    "Text": ["CharacterCount", "CaretOffset"],
    "Value": ["MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"],
    "Table": ["NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns"],
    "TableCell": ["ColumnSpan", "Position", "RowSpan", "Table"],
    "Hyperlink": ["NAnchors", "StartIndex", "EndIndex"],
    "Image": ["ImageDescription", "ImageLocale"],
    "Selection": ["NSelectedChildren"],
    "Document": ["CurrentPageNumber", "PageCount"],
}
ODD_INTS = [0, -1, 1, 2, 3, 8, 15, 16, 64, 1000, INT_MAX, INT_MIN, INT_MAX - 1, -1000]
ODD_UINTS = [0, 1, 2, 3, 99, INT_MAX, UINT_MAX]
ODD_STRINGS = ["", "x", "Name", "\u00e9", MEGABYTE]


def odd_value(kind, rng):
    if kind == "i":
        return rng.choice(ODD_INTS) if rng.random() < 0.8 else rng.randint(INT_MIN, INT_MAX)
    if kind == "u":
        return rng.choice(ODD_UINTS)
    if kind == "b":
        return rng.random() < 0.5
    return rng.choice(ODD_STRINGS)


def fuzz_calls(rng, systematic):
    """(interface, method, signature, arguments) of the calls to make: each method once
    with arguments drawn at random, or one call drawn at random among them and among
    property reads and writes, calls with no arguments, the wrong ones, and interfaces
    AT-SPI does not have."""
    a = "org.a11y.atspi."
    calls = []
    if systematic:
        for interface, methods in METHODS.items():
            for method, signature in methods.items():
                calls.append((a + interface, method, signature, [odd_value(k, rng) for k in signature]))
            for name in PROPERTIES.get(interface, []):
                calls.append(("org.freedesktop.DBus.Properties", "Get", "ss", [a + interface, name]))
                value = odd_value(rng.choice("is"), rng)
                calls.append(("org.freedesktop.DBus.Properties", "Set", "ssv", [a + interface, name, value]))
            calls.append(("org.freedesktop.DBus.Properties", "GetAll", "s", [a + interface]))
        return calls
    kind = rng.random()
    interface = rng.choice(sorted(METHODS) + ["Nothing"])
    if kind < 0.6 and METHODS.get(interface):
        method, signature = rng.choice(sorted(METHODS[interface].items()))
        return [(a + interface, method, signature, [odd_value(k, rng) for k in signature])]
    if kind < 0.75:
        name = rng.choice(PROPERTIES.get(interface, ["Name"]) + ["Nothing"])
        if rng.random() < 0.7:
            return [("org.freedesktop.DBus.Properties", "Get", "ss", [a + interface, name])]
        value = odd_value(rng.choice("ius"), rng)
        return [("org.freedesktop.DBus.Properties", "Set", "ssv", [a + interface, name, value])]
    # The wrong arguments: none, or of other types, or too many.
    method = rng.choice(sorted(METHODS.get(interface) or {"Nothing": ""}))
    signature = rng.choice(["", "s", "i", "ii", "uuu", "isi", "ssss"])
    return [(a + interface, method, signature, [odd_value(k, rng) for k in signature])]


def variant_args(signature, args):
    if not signature:
        return None
    if signature == "ssv":
        value = args[2]
        kind = "s" if isinstance(value, str) else "i" if INT_MIN <= value <= INT_MAX else "u"
        return GLib.Variant("(ssv)", (args[0], args[1], GLib.Variant(kind, value)))
    return GLib.Variant("(%s)" % signature, tuple(args))


def fuzz(request):
    import random

    rng = random.Random(request["seed"])
    bus = accessibility_bus()
    offered = {}
    unlisted = []
    for path in request["paths"]:
        try:
            reply = bus.call_sync(request["bus"], path, "org.a11y.atspi.Accessible", "GetInterfaces", None, None,
                                  Gio.DBusCallFlags.NONE, 5000, None)
            offered[path] = set(reply.unpack()[0])
        except GLib.Error as error:
            offered[path] = None  # gone, or not yet there: offers nothing to check against
            unlisted.append("%s: %s" % (path.rsplit("/", 1)[-1], error.message))
    made = answered = refused = 0
    slowest = (0.0, "")
    problems = []
    plan = [(path, call) for path in request["paths"] for call in fuzz_calls(rng, True)]
    plan += [(rng.choice(request["paths"]), c) for _ in range(request["rounds"]) for c in fuzz_calls(rng, False)]
    for path, (interface, method, signature, args) in plan:
        # A press that the object offers is a press: only presses off its list are made.
        if method == "DoAction" and args and isinstance(args[0], int) and 0 <= args[0] < 8:
            continue
        shown = "%s %s.%s(%s)" % (path.rsplit("/", 1)[-1], interface.rsplit(".", 1)[-1], method,
                                   ", ".join(str(v)[:12] for v in args))
        started = time.monotonic()
        try:
            bus.call_sync(request["bus"], path, interface, method, variant_args(signature, args), None,
                          Gio.DBusCallFlags.NONE, request.get("timeout_ms", 5000), None)
            ok = True
        except GLib.Error as error:
            ok = False
            if any(w in error.message for w in ("Timeout", "NoReply", "Did not receive a reply", "ServiceUnknown",
                                                "was not provided", "Disconnected", "timed out")):
                problems.append("no answer to %s: %s" % (shown, error.message))
                if len(problems) > 5:
                    break
        took = time.monotonic() - started
        made += 1
        answered += ok
        refused += not ok
        if took > slowest[0]:
            slowest = (took, shown)
        target = args[0] if interface.endswith(".Properties") and args else interface
        if ok and offered[path] is not None and target not in offered[path]:
            problems.append("%s answered, though %s offers only %s" % (shown, path, sorted(offered[path])))
    return {"made": made, "answered": answered, "refused": refused, "slowest": slowest, "problems": problems[:20],
            "unlisted": unlisted}


def answer(request):
    op = request["op"]
    if op == "apps":
        desktop = pyatspi.Registry.getDesktop(0)
        return {"apps": [a.name for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a]}
    if op == "tree":
        app = application(request["app"])
        return {"tree": node(app) if app is not None else None}
    if op == "act":
        acc = at_path(request["app"], request["path"])
        if acc is None:
            return {"done": False, "why": "no object at %s" % request["path"]}
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == request["action"]:
                return {"done": bool(action.doAction(i))}
        return {"done": False, "why": "no action %r" % request["action"]}
    if op == "table":
        table = at_path(request["app"], request["path"]).queryTable()
        cells = [
            [{"name": cell.name, "description": cell.description} for cell in row]
            for row in ([table.getAccessibleAt(r, c) for c in range(table.nColumns)] for r in range(table.nRows))
        ]
        return {"rows": table.nRows, "columns": table.nColumns, "cells": cells}
    if op == "hold":
        acc = at_path(request["app"], request["path"])
        held.clear()
        held.update({c.name: c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None})
        return {"held": sorted(held), "paths": {name: c.path for name, c in held.items()}}
    if op == "press held":
        try:
            return {"done": bool(held[request["name"]].queryAction().doAction(0))}
        except Exception as error:  # refused: no such action, or no such object any more
            return {"done": False, "why": "%s: %s" % (type(error).__name__, error)}
    if op == "watch focus":
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        pump(0.2)
        return {"watching": True}
    if op == "hold focused menu":
        pump(0.2)
        menu = focused["last"].parent if "last" in focused else None
        held.clear()
        if menu is not None:
            held["menu"] = menu
            held.update({c.name: c for c in (menu.getChildAtIndex(i) for i in range(menu.childCount)) if c})
        return {
            "held": sorted(held),
            "roles": {name: c.getRoleName() for name, c in held.items()},
            "checked": sorted(name for name, c in held.items() if c.getState().contains(pyatspi.STATE_CHECKED)),
        }
    if op == "call":
        acc = held.get(request["held"]) if "held" in request else at_path(request["app"], request["path"])
        if acc is None:
            return {"error": "no object at %s" % request.get("path", request.get("held"))}
        if request["method"] == "GetInterfaces":  # what the object says it offers
            reply = accessibility_bus().call_sync(
                acc.app.bus_name, acc.path, "org.a11y.atspi.Accessible", "GetInterfaces", None, None,
                Gio.DBusCallFlags.NONE, 5000, None,
            )
            return {"interfaces": reply.unpack()[0]}
        values = [GLib.Variant("d", v["double"]) if isinstance(v, dict) else v for v in request["args"]]
        args = GLib.Variant(request["signature"], tuple(values)) if values else None
        try:
            reply = accessibility_bus().call_sync(
                acc.app.bus_name, acc.path, request["interface"], request["method"], args, None,
                Gio.DBusCallFlags.NONE, 5000, None,
            )
            return {"reply": str(reply.unpack()) if reply is not None else None}
        except GLib.Error as error:
            return {"refused": error.message}
    if op == "objects":
        app = application(request["app"])
        found = []

        def walk(acc, depth):
            found.append({"path": acc.path, "name": acc.name, "role": acc.getRoleName()})
            if depth < 8:
                for i in range(acc.childCount):
                    child = acc.getChildAtIndex(i)
                    if child is not None:
                        walk(child, depth + 1)

        walk(app, 0)
        for name, acc in held.items():
            found.append({"path": acc.path, "name": "held " + name, "role": ""})
        return {"bus": app.app.bus_name, "objects": found}
    if op == "press soon":
        # Polled here, with no round trip per look, to press as early as it can.
        began = time.monotonic()
        deadline = began + request.get("timeout", 10)
        looks = 0
        while time.monotonic() < deadline:
            app = application(request["app"])
            found = {}

            def look(acc, depth):
                if acc.name in (request["name"], request["board"]) and acc.name not in found:
                    found[acc.name] = acc
                for i in range(acc.childCount if depth < 8 else 0):
                    child = acc.getChildAtIndex(i)
                    if child is not None:
                        look(child, depth + 1)

            try:
                if app is not None:
                    look(app, 0)
            except Exception:  # objects come and go while the window is made
                found = {}
            if request["name"] in found:
                board = found.get(request["board"])
                cells = board.childCount if board is not None else 0
                done = bool(found[request["name"]].queryAction().doAction(0))
                return {"done": done, "board cells before": cells, "after s": time.monotonic() - began,
                        "looks": looks}
            looks += 1
            time.sleep(0.01)
        return {"done": False, "why": "no %r" % request["name"]}
    if op == "held checked":
        return {"checked": sorted(n for n, c in held.items() if c.getState().contains(pyatspi.STATE_CHECKED))}
    if op == "fuzz":
        return fuzz(request)
    if op == "enable":
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        bus.call_sync(
            "org.a11y.Bus",
            "/org/a11y/bus",
            "org.freedesktop.DBus.Properties",
            "Set",
            GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
            None,
            Gio.DBusCallFlags.NONE,
            -1,
            None,
        )
        return {"enabled": True}
    if op == "listen":
        pyatspi.Registry.registerEventListener(on_event, *LISTENED)
        pump(0.2)
        return {"listening": True}
    if op == "events":
        pump(0.2)
        seen = list(events)
        del events[:]
        return {"events": seen}
    return {"error": "unknown request %r" % op}


def main():
    print(REPLY + os.environ.get("DBUS_SESSION_BUS_ADDRESS", ""), flush=True)
    for line in sys.stdin:
        try:
            reply = answer(json.loads(line))
        except Exception as error:  # report, and keep answering
            reply = {"error": "%s: %s" % (type(error).__name__, error)}
        print(REPLY + json.dumps(reply), flush=True)


if __name__ == "__main__":
    main()
