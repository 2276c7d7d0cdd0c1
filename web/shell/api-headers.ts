// What every call to the local service's JSON interface shares, whichever thread sends it: where
// it goes, its JSON, and the mark that tells the service the call comes from this page (a
// cross-site form cannot set it).
export const API_HEADERS: Readonly<Record<string, string>> = { 'Content-Type': 'application/json', 'X-Tarnwey-Request': '1' };

export const apiURL = (path: string) => `/api${path}`;
