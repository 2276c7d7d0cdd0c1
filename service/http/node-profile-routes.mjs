// The owner names this device and gives it an icon; anyone may keep a local remark on a paired device.
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

const NAME_LIMIT = 40;
const REMARK_LIMIT = 40;
// A named icon, or an image small enough to travel in every snapshot.
const ICON_NAME = /^[a-z][a-z0-9-]{0,39}$/;
const ICON_IMAGE = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;
const ICON_IMAGE_LIMIT = 64 * 1024;
const CONTROL = /[\u0000-\u001f\u007f]/;

function oneLine(value, max, { allowBlank = false } = {}) {
  const text = field.text(value, { max, allowBlank }).trim();
  if (CONTROL.test(text)) throw field.invalid();
  return text;
}

export function addNodeProfileRoutes(router) {
  router.add('POST', '/network/profile', ({ app, user, body }) => {
    if (!user.owner) throw new HttpError(403, texts.ownerOnly);
    field.objectBody(body);
    const local = app.workspace.record.network.local;
    if (!local) throw new HttpError(404, texts.notFound);
    const name = oneLine(body.name, NAME_LIMIT);
    const icon = typeof body.icon === 'string' && (ICON_NAME.test(body.icon) || (body.icon.length <= ICON_IMAGE_LIMIT && ICON_IMAGE.test(body.icon)));
    if (!icon) throw field.invalid();
    Object.assign(local, { name, icon: body.icon });
    app.commit('network');
    return { name, icon: body.icon };
  });

  router.add('POST', '/network/nodes/{id}/remark', ({ app, params, body }) => {
    field.objectBody(body);
    const remark = oneLine(body.remark, REMARK_LIMIT, { allowBlank: true });
    const network = app.workspace.record.network;
    const node = [...(network.paired ?? []), ...(network.nearby ?? [])].find((candidate) => candidate.id === params.id && !candidate.local);
    if (!node) throw new HttpError(404, texts.notFound);
    if (remark === '') delete node.remark;
    else node.remark = remark;
    app.commit('network');
    return {};
  });
}
