#!/usr/bin/python3
"""A fake tray host for the desktop tests: the StatusNotifierWatcher of the session bus.

It records the items that register and lets the test read an item's menu through
com.canonical.dbusmenu and choose an item, as a tray host does when the user picks it.
Requests arrive on standard input and answers leave on standard output, one JSON object a line.
Each names the process whose newest item it means, as other programs on the bus may register too:
  {"op": "item", "pid": n}                 -> {"item": {"service", "path", "pid", "id", "title", "menu", "status", "icon", "iconThemePath"}}
  {"op": "menu", "pid": n}                 -> {"entries": [{"id", "type", "label", "enabled", "visible"}]}
  {"op": "choose", "pid": n, "label": text} -> {"chosen": id}
A request that cannot be served is answered {"error": text}. Events are written on their own:
{"event": "ready"}, {"event": "registered", "service", "path", "pid"}.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []  # {"service": bus name, "path": object path, "pid": the owner's process id}
connection = None


def emit(message):
    sys.stdout.write(json.dumps(message, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def on_method_call(conn, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        (service,) = parameters.unpack()
        # Items name either their bus name or, as AppIndicator does, their object path.
        item = {"service": sender, "path": service} if service.startswith("/") else {"service": service, "path": "/StatusNotifierItem"}
        item["pid"] = owner_pid(conn, item["service"])
        items.append(item)
        invocation.return_value(None)
        conn.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                         GLib.Variant("(s)", (item["service"] + item["path"],)))
        emit({"event": "registered", **item})
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get_property(conn, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [i["service"] + i["path"] for i in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def owner_pid(conn, name):
    try:
        (pid,) = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
                                Gio.DBusCallFlags.NONE, 5000, None).unpack()
        return pid
    except GLib.Error:
        return None


def item_of(pid):
    for item in reversed(items):
        if item["pid"] == pid:
            return item
    raise LookupError("no item of process %s has registered" % pid)


def describe(item):
    (props,) = connection.call_sync(item["service"], item["path"], "org.freedesktop.DBus.Properties", "GetAll",
                                    GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), GLib.VariantType("(a{sv})"),
                                    Gio.DBusCallFlags.NONE, 5000, None).unpack()
    return {**item, "id": props.get("Id"), "title": props.get("Title"), "menu": props.get("Menu"),
            "status": props.get("Status"), "icon": props.get("IconName"), "iconThemePath": props.get("IconThemePath")}


def menu_entries(item):
    described = describe(item)
    revision, layout = connection.call_sync(item["service"], described["menu"], "com.canonical.dbusmenu", "GetLayout",
                                            GLib.Variant("(iias)", (0, -1, [])), GLib.VariantType("(u(ia{sv}av))"),
                                            Gio.DBusCallFlags.NONE, 5000, None).unpack()
    entries = []

    def walk(node):
        node_id, props, children = node
        if node_id != 0:
            entries.append({"id": node_id, "type": props.get("type", "standard"), "label": props.get("label", ""),
                            "enabled": props.get("enabled", True), "visible": props.get("visible", True)})
        for child in children:
            walk(child)

    walk(layout)
    return described, entries


def choose(item, label):
    described, entries = menu_entries(item)
    for entry in entries:
        if entry["label"] == label:
            connection.call_sync(described["service"], described["menu"], "com.canonical.dbusmenu", "Event",
                                 GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None)
            return {"chosen": entry["id"]}
    return {"error": "no item labelled " + label, "entries": entries}


def answer(request):
    op = request.get("op")
    item = item_of(request.get("pid"))
    if op == "item":
        return {"item": describe(item)}
    if op == "menu":
        return {"entries": menu_entries(item)[1]}
    if op == "choose":
        return choose(item, request["label"])
    return {"error": "unknown request " + str(op)}


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        emit(answer(json.loads(line)))
    except Exception as error:  # the test reads the failure instead of a dead host
        emit({"error": str(error)})
    return True


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    conn.register_object("/StatusNotifierWatcher", info.interfaces[0], on_method_call, on_get_property, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda conn, name: emit({"event": "ready"}), lambda conn, name: (emit({"event": "lost"}), loop.quit()))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
loop.run()
