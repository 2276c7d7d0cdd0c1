// The attention check (what needs the person now, and the news since their previous check) and
// their notification preferences.
import { readAttentionPreferences } from '../store/attention.mjs';
import * as field from './body-fields.mjs';

// The server keeps `app.attention` (an AttentionStore) and lets it observe every committed change.
export function addAttentionRoutes(router) {
  router.add('POST', '/attention/check', ({ app, user, body }) => {
    field.objectBody(body);
    return app.attention.check(app.workspace.record, user, app.now());
  });

  router.add('POST', '/attention/preferences', ({ app, user, body }) => {
    const preferences = readAttentionPreferences(body);
    if (!preferences) throw field.invalid();
    return app.attention.savePreferences(user.id, preferences);
  });
}
