# A file manager's drag in miniature, in a process of its own: a small window at a given place
# whose area, dragged with the first button, offers the given files' addresses as "text/uri-list"
# (what a file manager offers). Prints "ready" once the window shows.
# Usage: drag-source.py <x> <y> <uri>...
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]

window = Gtk.Window(title='tarnwey-drag-source')
window.set_default_size(160, 120)
window.move(x, y)
area = Gtk.EventBox()
area.add(Gtk.Label(label='files'))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_add_uri_targets()
area.connect('drag-data-get', lambda _widget, _context, data, _info, _time: data.set_uris(uris))
window.connect('destroy', Gtk.main_quit)
window.connect('map-event', lambda *_: print('ready', flush=True))
window.show_all()
Gtk.main()
