// The widths each person gave the workspace's two sidebars, in CSS pixels (null: the default).
import * as field from './body-fields.mjs';

const LIMITS = { history: [200, 480], network: [205, 480] };

function storedWidth(value, side) {
  if (value === null) return null;
  const [min, max] = LIMITS[side];
  if (!Number.isInteger(value) || value < min || value > max) throw field.invalid();
  return value;
}

function widthsOf(record, userID) {
  const stored = record.sidebarWidthsByUser?.[userID];
  return { history: stored?.history ?? null, network: stored?.network ?? null };
}

export function addLayoutRoutes(router) {
  router.add('GET', '/ui/sidebar-widths', ({ app, user }) => widthsOf(app.workspace.record, user.id));

  router.add('POST', '/ui/sidebar-widths', ({ app, user, body }) => {
    field.objectBody(body);
    if (!('history' in body) || !('network' in body) || Object.keys(body).length !== 2) throw field.invalid();
    const widths = { history: storedWidth(body.history, 'history'), network: storedWidth(body.network, 'network') };
    const record = app.workspace.record;
    record.sidebarWidthsByUser = { ...(record.sidebarWidthsByUser ?? {}), [user.id]: widths };
    app.workspace.saveSoon();
    return widths;
  });
}
