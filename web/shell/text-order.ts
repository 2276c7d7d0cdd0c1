// Code-unit order for sorting texts the same way in every language (unlike `localeCompare`), as the
// service's own ordering of times and keys does.
export const byText = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);
