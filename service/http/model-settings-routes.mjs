// "/model-settings": the engine's model configuration. Everyone signed in may read the models
// and providers; only the owner changes anything or sees a sign-in.
import * as field from './body-fields.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

function ownerOnly(user) {
  if (!user.owner) throw new HttpError(403, texts.ownerOnly);
}

function refuse(error, status = 409) {
  if (error) throw new HttpError(status, error);
}

const text = (value, max) => field.text(value, { max });

function account(value) {
  if (value === undefined) return undefined;
  field.objectBody(value);
  return {
    ...(value.id !== undefined ? { id: text(value.id, 200) } : {}),
    name: field.text(value.name ?? '', { max: 200, allowBlank: true }),
  };
}

export function addModelSettingsRoutes(router) {
  const post = (step, handler) => router.add('POST', `/model-settings/${step}`, (context) => {
    ownerOnly(context.user);
    field.objectBody(context.body);
    return handler(context.app.modelSettings, context.body);
  });

  router.add('GET', '/model-settings', ({ app }) => app.modelSettings.settings());
  router.add('GET', '/model-settings/providers', ({ app }) => app.modelSettings.providers());
  router.add('GET', '/model-settings/oauth', ({ app, user }) => {
    ownerOnly(user);
    return app.modelSettings.flowState();
  });

  post('default', (store, body) => {
    refuse(store.setDefault(text(body.model, 300)));
    return store.settings();
  });
  post('test', (store, body) => {
    field.confirmed(body);
    refuse(store.startCheck(text(body.model, 300)));
    return store.settings();
  });
  post('test/stop', (store) => {
    store.stopChecks();
    return store.settings();
  });
  post('provider/custom', (store, body) => {
    if (body.shared !== true) throw field.invalid();
    refuse(store.saveCustom(body.provider, body.key === undefined ? undefined : text(body.key, 4096)), 400);
    return {};
  });
  post('provider/key', (store, body) => {
    if (body.shared !== true) throw field.invalid();
    refuse(store.saveKey(text(body.providerID, 200), text(body.key, 4096), account(body.account)), 400);
    return {};
  });
  post('provider/rename', (store, body) => {
    refuse(store.rename(text(body.id, 200), text(body.name, 200)), 400);
    return {};
  });
  post('provider/remove', (store, body) => {
    field.confirmed(body);
    refuse(store.remove(text(body.providerID, 200)), 404);
    return {};
  });
  post('oauth/start', (store, body) => {
    if (body.shared !== true || !Number.isSafeInteger(body.method)) throw field.invalid();
    const inputs = body.inputs === undefined ? {} : field.objectBody(body.inputs);
    if (Object.values(inputs).some((value) => typeof value !== 'string' || value.length > 1000)) throw field.invalid();
    const { state, error } = store.startSignIn(text(body.providerID, 200), body.method, inputs, account(body.account));
    refuse(error, 400);
    return state;
  });
  post('oauth/open', (store, body) => {
    refuse(store.openAuthorisation(text(body.id, 100)), 404);
    return {};
  });
  post('oauth/complete', (store, body) => {
    const code = body.code === undefined ? undefined : text(body.code, 8192);
    const { state, error } = store.completeSignIn(text(body.id, 100), code);
    refuse(error, 400);
    return state;
  });
  post('oauth/cancel', (store, body) => {
    const { state, error } = store.cancelSignIn(text(body.id, 100));
    refuse(error, 404);
    return state;
  });
}
