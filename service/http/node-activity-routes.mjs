// "/node-activity": this Node's model and knowledge activity, for the owner only.
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

export function addNodeActivityRoutes(router) {
  router.add('GET', '/node-activity', ({ app, user }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    return app.activity.snapshot();
  });
  router.add('POST', '/node-activity/knowledge/dismiss', ({ app, user, body }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    field.objectBody(body);
    return { dismissed: app.activity.dismissKnowledge(field.text(body.id, { max: 200 })) };
  });
}
