// The schema library, set up for this page. Its fast object parsers are compiled with
// `new Function`, which the page's content security policy forbids; its probe for that would
// make the policy report a violation on every load, so the compiled path is off from the start.
import { z } from 'zod';

z.config({ jitless: true });

export { z };
