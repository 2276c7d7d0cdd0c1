// A reply's blocks are drawn in groups (BlockGroup), each a box of its own for layout, and a long
// reply says it is long; without those boxes and that mark the page must be what one parse of the
// whole text draws.

/** The markup with every group's box replaced by what it holds, and no mark of a long reply. */
export function withoutGroups(markup: string): string {
  const holder = document.createElement('div');
  holder.innerHTML = markup;
  for (const group of holder.querySelectorAll('.markdown-group')) {
    while (group.firstChild) group.before(group.firstChild);
    group.remove();
  }
  for (const long of holder.querySelectorAll('.markdown-long')) long.classList.remove('markdown-long');
  return holder.innerHTML;
}
