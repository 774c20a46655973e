-- Each run's identity, which goes with its answers into a BIDS dataset: an export
-- into a dataset tells the runs it brought there before (from this history) from
-- another history's runs of the same participant and session. New runs are given
-- a random one; the runs kept before one made of their start and number, so that
-- every copy of a history brought up to date gives its runs the same.
ALTER TABLE session ADD COLUMN identity TEXT;
UPDATE session SET identity = printf('%016x%016x', utc_ms, id);
