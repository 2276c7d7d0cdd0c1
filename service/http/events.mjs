// The live event stream ("/api/events"): server-sent events "connected", "update", "delta",
// "network" and "task-stream" to every signed-in page.

export const DEFAULT_KEEPALIVE_MS = 15_000;
// A page that stops reading (a suspended tab, a stalled connection) would have every later event
// buffered for it without end; after this many refused writes without a drain it is dropped, and a
// live page reconnects by itself and reloads the snapshot.
export const DEFAULT_STALLED_WRITES = 64;

function frame(event, data) {
  return `event: ${event}\ndata: ${JSON.stringify(data ?? {})}\n\n`;
}

export class EventHub {
  constructor({
    keepaliveMs = DEFAULT_KEEPALIVE_MS, stalledWrites = DEFAULT_STALLED_WRITES, setInterval: every = setInterval, clearInterval: stop = clearInterval,
  } = {}) {
    this.clients = new Set();
    this.stalledWrites = stalledWrites;
    this.stopTimer = stop;
    this.timer = keepaliveMs > 0
      ? every(() => { for (const client of [...this.clients]) this.#write(client, ': keepalive\n\n'); }, keepaliveMs)
      : undefined;
    this.timer?.unref?.();
  }

  #write(client, text) {
    if (client.response.write(text)) return;
    client.refusedWrites += 1;
    if (client.refusedWrites < this.stalledWrites) return;
    this.clients.delete(client);
    client.response.destroy();
  }

  /** Keeps the response open as an event stream of the given session. */
  attach(request, response, session) {
    response.writeHead(200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
      Connection: 'keep-alive',
    });
    response.write('retry: 1000\n\n');
    const client = { response, session, refusedWrites: 0 };
    this.clients.add(client);
    const drop = () => this.clients.delete(client);
    request.on('close', drop);
    response.on('close', drop);
    response.on('drain', () => { client.refusedWrites = 0; });
    this.#write(client, frame('connected', {}));
  }

  /** Sends an event to every stream, or only to the streams of the users `to` accepts. */
  broadcast(event, data, to = () => true) {
    const text = frame(event, data);
    for (const client of [...this.clients]) {
      if (to(client.session.userId)) this.#write(client, text);
    }
  }

  /** Ends the streams of the given sessions (all when none is given). */
  disconnect(sessions) {
    const tokens = sessions ? new Set(sessions.map((session) => session.token)) : undefined;
    for (const client of [...this.clients]) {
      if (tokens && !tokens.has(client.session.token)) continue;
      this.clients.delete(client);
      client.response.end();
    }
  }

  close() {
    if (this.timer !== undefined) this.stopTimer(this.timer);
    this.disconnect();
  }
}
