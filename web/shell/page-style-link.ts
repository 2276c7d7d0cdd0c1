// The id of the page's stylesheet link, shared by the page build that writes it and the page
// script that applies it.
export const PAGE_STYLE_ID = 'page-style';
