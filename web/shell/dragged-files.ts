// Whether a drag carries files from the user's system (and not text or a link of the page).
export function hasDraggedFiles(data: Pick<DataTransfer, 'types'> | null | undefined): boolean {
  return Boolean(data && Array.from(data.types ?? []).includes('Files'));
}
