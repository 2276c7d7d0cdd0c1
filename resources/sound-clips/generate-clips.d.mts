export declare const CLIP_IDS: readonly string[];
export declare function clipBytes(id: string): Uint8Array;
export declare function writeClips(folder: string): void;
