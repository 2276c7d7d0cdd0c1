// The application's identity comes from the one source in config/.
import identity from '../../config/app-identity.json';

export const productName: string = identity.productName;
export const appVersion: string = identity.version;
export const appIdentifier: string = identity.identifier;
