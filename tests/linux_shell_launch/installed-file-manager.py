#!/usr/bin/python3
# A file manager as a desktop installs one, started on demand by a session bus that reads the
# machine's service folders: it owns org.freedesktop.FileManager1, shows every item it is asked
# to, and notes each start in the file named by its argument.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class FileManager(dbus.service.Object):
    @dbus.service.method('org.freedesktop.FileManager1', in_signature='ass', out_signature='')
    def ShowItems(self, uris, startup_id):
        pass


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
with open(sys.argv[1], 'a') as starts:
    starts.write('started\n')
bus = dbus.SessionBus()
name = dbus.service.BusName('org.freedesktop.FileManager1', bus)
FileManager(bus, '/org/freedesktop/FileManager1')
GLib.MainLoop().run()
