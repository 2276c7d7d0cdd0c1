// The stand-in local service's HTTP side: serves the built page and the "/api" interface on a
// loopback port that it picks itself in 49152–65535.
import { createServer } from 'node:http';

const FIRST_PORT = 49152;
const LAST_PORT = 65535;

function listenOnFreePort(server, host) {
  return new Promise((resolve, reject) => {
    let attempts = 0;
    const tryPort = () => {
      attempts += 1;
      const port = FIRST_PORT + Math.floor(Math.random() * (LAST_PORT - FIRST_PORT + 1));
      const onError = (error) => {
        server.off('listening', onListening);
        if (error.code === 'EADDRINUSE' && attempts < 200) tryPort();
        else reject(error);
      };
      const onListening = () => {
        server.off('error', onError);
        resolve(server.address().port);
      };
      server.once('error', onError);
      server.once('listening', onListening);
      server.listen(port, host);
    };
    tryPort();
  });
}

/**
 * Starts the HTTP server.
 * @param {{ dataDir: string, distDir: string, scenario: object }} options
 * @returns {Promise<{ url: string, close: () => Promise<void> }>}
 */
export async function startServer({ dataDir, distDir, scenario }) {
  void dataDir;
  void distDir;
  void scenario;
  const host = '127.0.0.1';
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' });
    response.end('Tarnwey');
  });
  const port = await listenOnFreePort(server, host);
  return {
    url: `http://${host}:${port}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(() => resolve());
    }),
  };
}
