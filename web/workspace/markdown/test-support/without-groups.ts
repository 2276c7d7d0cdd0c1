// A reply's blocks are drawn in groups (BlockGroup), each a box of its own for layout; without those
// boxes the page must be what one parse of the whole text draws.

/** The markup with every group's box replaced by what it holds. */
export function withoutGroups(markup: string): string {
  const holder = document.createElement('div');
  holder.innerHTML = markup;
  for (const group of holder.querySelectorAll('.markdown-group')) {
    while (group.firstChild) group.before(group.firstChild);
    group.remove();
  }
  return holder.innerHTML;
}
