// A small table of API routes. Patterns name path parameters as "{id}"; a parameter matches one
// path segment, decoded.

function compile(pattern) {
  const names = [];
  const source = pattern.split('/').map((segment) => {
    const match = /^\{(\w+)\}$/.exec(segment);
    if (!match) return segment.replace(/[.*+?^$()|[\]\\]/g, '\\$&');
    names.push(match[1]);
    return '([^/]+)';
  }).join('/');
  return { regex: new RegExp(`^${source}$`), names };
}

export class Router {
  constructor() {
    this.routes = [];
  }

  /**
   * @param {'GET'|'POST'} method
   * @param {string} pattern path below "/api"
   * @param {Function} handler (context) => value | Promise<value>
   * @param {{ signedIn?: boolean, plain?: boolean }} options
   *   signedIn: needs the session cookie (default true); plain: a browser request checked by the
   *   cookie alone, which writes its own reply.
   */
  add(method, pattern, handler, options = {}) {
    this.routes.push({
      method,
      pattern,
      handler,
      signedIn: options.signedIn ?? true,
      plain: options.plain ?? false,
      ...compile(pattern),
    });
    return this;
  }

  /** @returns {{ route?: object, params?: object, methodMismatch: boolean }} */
  match(method, path) {
    let methodMismatch = false;
    for (const route of this.routes) {
      const found = route.regex.exec(path);
      if (!found) continue;
      const params = {};
      try {
        route.names.forEach((name, index) => { params[name] = decodeURIComponent(found[index + 1]); });
      } catch {
        continue;
      }
      if (route.method !== method && !(route.method === 'GET' && method === 'HEAD' && route.plain)) {
        methodMismatch = true;
        continue;
      }
      return { route, params, methodMismatch: false };
    }
    return { methodMismatch };
  }
}
