// The identity colour of a conversation: the same key always gets the same of six colours, so the
// history row, the header and the activity views agree without sharing state.

const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;
export const IDENTITY_COLOURS = 6;

/** 32-bit FNV-1a over the key's UTF-16 code units, modulo the number of identity colours. */
export function journeyIdentityIndex(conversationKey: string): number {
  let hash = FNV_OFFSET;
  for (let index = 0; index < conversationKey.length; index += 1) {
    hash ^= conversationKey.charCodeAt(index);
    hash = Math.imul(hash, FNV_PRIME) >>> 0;
  }
  return hash % IDENTITY_COLOURS;
}
