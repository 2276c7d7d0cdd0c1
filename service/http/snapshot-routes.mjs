// The snapshot the page renders ("/bootstrap") and its network part ("/network").

export function addSnapshotRoutes(router) {
  router.add('GET', '/bootstrap', ({ app, user }) => app.workspace.bootstrap(user, app.accounts.users()));
  router.add('GET', '/network', ({ app }) => app.workspace.network());
}
