// The attention check (what needs the person now, and the news since their previous check) and
// their notification preferences.
import { AttentionStore, readAttentionPreferences } from '../store/attention.mjs';
import * as field from './body-fields.mjs';

// Made on first use, so that registering the routes is all the server has to do.
function attentionOf(app) {
  app.attention ??= new AttentionStore(app.dataDir);
  return app.attention;
}

export function addAttentionRoutes(router) {
  router.add('POST', '/attention/check', ({ app, user, body }) => {
    field.objectBody(body);
    return attentionOf(app).check(app.workspace.record, user, app.now());
  });

  router.add('POST', '/attention/preferences', ({ app, user, body }) => {
    const preferences = readAttentionPreferences(body);
    if (!preferences) throw field.invalid();
    return attentionOf(app).savePreferences(user.id, preferences);
  });
}
