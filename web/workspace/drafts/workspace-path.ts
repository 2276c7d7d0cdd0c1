// Paths a file reference may name: inside the workspace, and never a credential file.

export function isSafeWorkspacePath(path: unknown): path is string {
  if (typeof path !== 'string' || path.length < 1 || path.length > 2000) return false;
  if (path.includes('\0') || path.includes('\\') || path.startsWith('/') || /^[A-Za-z]:/.test(path)) return false;
  return path.split('/').every((segment) => {
    const lower = segment.toLowerCase();
    return segment !== '' && segment !== '.' && segment !== '..' && lower !== '.git';
  });
}

const SECRET_NAMES = new Set(['.npmrc', '.pypirc', '.netrc', '.git-credentials', '.aws', '.ssh', '.gnupg', '_netrc', 'auth.json']);
const SECRET_EXTENSIONS = ['.pem', '.key', '.p12', '.pfx', '.keystore', '.jks', '.kdbx'];

function isSecretSegment(segment: string): boolean {
  if (SECRET_NAMES.has(segment)) return true;
  if (segment === '.env' || segment.startsWith('.env.')) return true;
  if (segment === 'credentials' || segment.startsWith('credentials.')) return true;
  return /^id_(rsa|dsa|ed25519|ecdsa)(\..*)?$/.test(segment);
}

export function isSecretFilePath(path: string): boolean {
  const lower = path.toLowerCase();
  if (lower === '.docker/config.json' || lower.endsWith('/.docker/config.json')) return true;
  if (lower.split('/').some(isSecretSegment)) return true;
  return SECRET_EXTENSIONS.some((extension) => lower.endsWith(extension));
}
