// What drawing a part of a reply costs, in the drawing queue's unit: a node of the tree, or so many
// characters of text, which is laid out by the character.

/** About how many characters of text cost as much to draw as one node. */
export const CHARACTERS_A_NODE = 8;

/** The cost of `nodes` nodes holding `characters` characters of text. */
export const drawingCost = (nodes: number, characters: number) => nodes + Math.ceil(characters / CHARACTERS_A_NODE);
